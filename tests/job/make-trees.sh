#!/bin/sh
# Makes on the Unix side the trees that a program under Wine cannot make, or
# whose names on the host it cannot see: names that differ only in case, a
# name in UTF-8, symbolic links to directories, which Wine lists as directory
# links, a link to a device, and a chain of directories deeper than a path on
# the host can reach. Every file holds its own name and a ";".
set -eu
root=$1
rm -rf "$root"
mkdir -p "$root/cases" "$root/names" "$root/links/top/sub" "$root/links/other" "$root/devices" \
    "$root/far"
for name in b.txt a.txt B.txt A.txt; do
    printf '%s;' "$name" >"$root/cases/$name"
done
# e with grave accent, U+00E8, in UTF-8, beside a letter it sorts after.
for name in z "$(printf '\303\250')"; do
    printf '%s;' "$name" >"$root/names/$name"
done
for file in top/a.txt top/sub/b.txt other/o.txt; do
    printf '%s;' "$(basename "$file")" >"$root/links/$file"
done
ln -s .. "$root/links/top/sub/up"
ln -s . "$root/links/top/sub/self"
ln -s ../../other "$root/links/top/sub/side"
for name in z.txt a.txt; do
    printf '%s;' "$name" >"$root/devices/$name"
done
ln -s /dev/null "$root/devices/null"
# Made one level at a time from the one above, as no single path reaches the end.
level=$(printf '%0200d' 0 | tr 0 d)
(
    cd "$root/far"
    length=${#root}
    while [ "$length" -le 4200 ]; do
        mkdir "$level"
        cd -P "$level"
        length=$((length + 201))
    done
)
