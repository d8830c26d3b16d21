#!/usr/bin/env bash
# Times hashing jobs under Wine over a 1 GiB file in the page cache, next to
# the digests in memory, plain reads of the file and rhash run natively on it;
# jobs over a directory of many files; then the peak memory of a job over a
# 4 GiB file next to that of a 1 MiB file.
#   bench/job/job-bench.sh MINGW_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
mingw=$1

command -v rhash >/dev/null || scripts/setup
cmake --build "$mingw" --target job_bench

data=$root/$mingw/bench/job/data
mkdir -p "$data"
big=$data/1gib.bin
[ "$(stat -c %s "$big" 2>/dev/null || echo 0)" = 1073741824 ] ||
    head -c 1073741824 /dev/urandom >"$big"
cat "$big" >/dev/null # into the page cache
bytes=$(stat -c %s "$big")

# Under Wine's drive Z:, which is the Unix root.
windows() { echo "Z:${1//\//\\}"; }
run() { "$mingw/wine-run" "$mingw/bench/job/job_bench.exe" "$@" | tr -d '\r'; }

echo "== hashing jobs under Wine, 1 GiB file, MB/s"
results=$(run "$(windows "$big")")
echo "$results"

echo "== jobs next to rhash run natively on the same file (best of three)"
option_of() {
    case $1 in
    Crc32) echo --crc32 ;; MD5) echo --md5 ;; RipeMD-160) echo --ripemd160 ;;
    Sha-1) echo --sha1 ;; Sha256) echo --sha256 ;; Sha384) echo --sha384 ;;
    Sha512) echo --sha512 ;;
    esac
}
while read -r word name job _; do
    [ "$word" = job ] || continue
    best=0
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        rhash "$(option_of "$name")" "$big" >/dev/null
        end=$(date +%s.%N)
        best=$(echo "$start $end $bytes $best" |
            awk '{ r = $3 / ($2 - $1) / 1e6; print (r > $4 ? r : $4) }')
    done
    echo "$name $job $best" | awk '{ printf "job %s %s rhash %.0f job/rhash %.2f\n", $1, $2, $3, $2 / $3 }'
done <<<"$results"

echo "== directory jobs under Wine, 512 files of 1 MiB, MB/s"
many=$data/512x1mib
[ "$(find "$many" -type f 2>/dev/null | wc -l)" = 512 ] || {
    rm -rf "$many"
    mkdir -p "$many"
    head -c 536870912 "$big" | (cd "$many" && split -b 1048576 -a 3 - part)
}
cat "$many"/* >/dev/null
run --directory "$(windows "$many")"

echo "== peak memory of a job: 4 GiB file next to 1 MiB file"
small=$data/1mib.bin
sparse=$data/4gib-sparse.bin
head -c 1048576 /dev/urandom >"$small"
rm -f "$sparse"
truncate -s 4G "$sparse"
peaks=$({
    run --memory "$(windows "$small")"
    run --memory "$(windows "$sparse")"
})
rm -f "$sparse"
echo "$peaks"
# Fields 7 and 11: the peak working set and the peak private bytes, in KiB.
echo "$peaks" | awk '{ set[NR] = $7; private[NR] = $11 }
    END { printf "difference: working set %d KiB, private %d KiB (the read buffer is 1024 KiB)\n",
          set[2] - set[1], private[2] - private[1] }'
