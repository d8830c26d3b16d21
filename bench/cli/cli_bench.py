#!/usr/bin/env python3
"""kelvane-sum next to rhash (and hashdeep for the listing of a tree), files
in the page cache: ratio lines (the reference's time over ours, higher is
better) with each target, the scaling of -j, and peak resident memory. Times are medians of interleaved runs
(KELVANE_BENCH_ROUNDS, 7 unless told).

  cli_bench.py KELVANE_SUM DATA_DIR
"""
import os
import statistics
import subprocess
import sys
import time

PROGRAM, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PROCESSORS = os.cpu_count() or 1
ROUNDS = int(os.environ.get("KELVANE_BENCH_ROUNDS", "7"))
ALGORITHMS = [("md5", "--md5"), ("sha1", "--sha1"), ("sha256", "--sha256"),
              ("sha384", "--sha384"), ("sha512", "--sha512"), ("ripemd160", "--ripemd160"),
              ("crc32", "--crc32")]


def make_files(folder, count, size, per_folder=None):
    """count files of size random bytes, in sub-folders of per_folder files."""
    mark = os.path.join(folder, ".complete")
    if os.path.exists(mark):
        return
    block = os.urandom(max(size, 1))
    for i in range(count):
        where = folder if per_folder is None else os.path.join(folder, "d%04d" % (i // per_folder))
        os.makedirs(where, exist_ok=True)
        with open(os.path.join(where, "f%06d" % i), "wb") as f:
            f.write(block[:size] if size else b"")
    open(mark, "w").close()


def files_of(folder):
    names = []
    for base, _, files in os.walk(folder):
        names += [os.path.relpath(os.path.join(base, f), folder) for f in files if f != ".complete"]
    return sorted(names)


def run_once(command, cwd):
    """Wall time of one run, and its peak resident memory in KiB as GNU time
    reports it: a child of this script would count its memory too."""
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("failed: %s" % " ".join(command[:4]))
    return elapsed, int(done.stderr.split()[-1])


def measure_together(commands, cwd):
    """Median wall time and highest peak memory of each command, over ROUNDS
    rounds that run the commands in turn: on a shared machine a change of
    load then falls on all of them alike instead of on one."""
    times = [[] for _ in commands]
    peaks = [0 for _ in commands]
    for _ in range(ROUNDS):
        for i, command in enumerate(commands):
            elapsed, peak = run_once(command, cwd)
            times[i].append(elapsed)
            peaks[i] = max(peaks[i], peak)
    return [(statistics.median(t), p) for t, p in zip(times, peaks)]


def measure(command, cwd):
    return measure_together([command], cwd)[0]


def warm(folder):
    subprocess.run(["sh", "-c", "find . -type f -exec cat {} + >/dev/null"], cwd=folder)


def ratio(name, ours, theirs, target, reference="rhash"):
    """target None: no target on this machine, the ratio only."""
    value = theirs / ours
    verdict = "no target under 8 processors" if target is None else \
        "target %.2f: %s" % (target, "met" if value >= target else "NOT met")
    print("ratio %s %.2f (%s; %s %.3f s, kelvane-sum %.3f s)"
          % (name, value, verdict, reference, theirs, ours))


def bench_tree_listing(small):
    """-r over the small files' tree next to rhash -r and hashdeep -r."""
    warm(small)
    many = PROCESSORS >= 8
    (rhash, _), (hashdeep, _), (ours, _) = measure_together(
        [["rhash", "-r", "--sha256", "."], ["hashdeep", "-c", "sha256", "-r", "."],
         [PROGRAM, "-r", "."]], small)
    ratio("listing-recursive-20000x4KiB", ours, rhash, 4.0 if many else None)
    ratio("listing-recursive-20000x4KiB-hashdeep", ours, hashdeep, 1.5 if many else None,
          reference="hashdeep")


def bench_listing_large(large, target):
    """-r over the large files, whose sizes a POSIX listing does not give."""
    warm(large)
    (theirs, _), (ours, _) = measure_together(
        [["rhash", "-r", "--sha256", "."], [PROGRAM, "-r", "."]], large)
    ratio("listing-recursive-64x16MiB", ours, theirs, target)


def bench_check_listing(small, target):
    """--check of a listing of the small files next to rhash --sha256 -c."""
    warm(small)
    listing = os.path.join(DATA, "small.sums")
    with open(listing, "wb") as f:
        subprocess.run([PROGRAM, "-r", "."], cwd=small, stdout=f, check=True)
    (theirs, _), (ours, _) = measure_together(
        [["rhash", "--sha256", "-c", listing], [PROGRAM, "-c", listing]], small)
    ratio("check-listing-20000x4KiB", ours, theirs, target)


def bench_seven_at_once(big):
    """The seven digests of one large file in one run next to rhash's seven."""
    subprocess.run(["cat", big], stdout=subprocess.DEVNULL)
    (theirs, _), (ours, _) = measure_together(
        [["rhash"] + [option for _, option in ALGORITHMS] + [big],
         [PROGRAM, "-a", ",".join(algorithm for algorithm, _ in ALGORITHMS), big]], DATA)
    ratio("1GiB-all-seven", ours, theirs, 3.0 if PROCESSORS >= 8 else None)
    print("rate 1GiB-all-seven: rhash %.0f MB/s, kelvane-sum %.0f MB/s"
          % ((1 << 30) / theirs / 1e6, (1 << 30) / ours / 1e6))


def bench_tree_memory():
    """The folder digest and the listing of a tree hold no more for more files."""
    for label, command in (("tree", [PROGRAM, "--directory", ".", "--recursive"]),
                           ("listing", [PROGRAM, "-r", "."])):
        trees = {}
        for count in (2000, 200000):
            folder = os.path.join(DATA, "tree-%d" % count)
            make_files(folder, count, 1, per_folder=500)
            trees[count] = measure(command, folder)[1]
            print("memory %s of %d files: %d KiB" % (label, count, trees[count]))
        growth = (trees[200000] - trees[2000]) / 1024
        print("memory %s growth %.1f MiB (target within 16 MiB: %s)"
              % (label, growth, "met" if growth <= 16 else "NOT met"))


def main():
    os.makedirs(DATA, exist_ok=True)
    small, large = os.path.join(DATA, "small"), os.path.join(DATA, "large")
    make_files(small, 20000, 4096, per_folder=400)
    make_files(large, 64, 16 << 20)
    files_target = 4.0 if PROCESSORS >= 8 else PROCESSORS / 2
    print("== %d processors" % PROCESSORS)

    for folder, label in ((small, "files-20000x4KiB"), (large, "files-64x16MiB")):
        warm(folder)
        names = files_of(folder)
        jobs = (1, 2, 4, 8)
        results = measure_together([["rhash", "--sha256"] + names, [PROGRAM] + names] +
                                   [[PROGRAM, "-j", str(j)] + names for j in jobs], folder)
        ratio(label, results[1][0], results[0][0], files_target)
        print("scaling %s: %s" % (label, ", ".join(
            "-j %d %.3f s" % (j, r[0]) for j, r in zip(jobs, results[2:]))))

    warm(small)
    (theirs, _), (ours, _) = measure_together(
        [["rhash", "-r", "--sha256", "."], [PROGRAM, "--directory", ".", "--recursive"]], small)
    ratio("directory-recursive-20000x4KiB", ours, theirs, 1.5)
    bench_tree_listing(small)
    bench_listing_large(large, files_target)
    bench_check_listing(small, files_target)

    big = os.path.join(DATA, "1gib.bin")
    if (os.path.getsize(big) if os.path.exists(big) else 0) != 1 << 30:
        subprocess.run(["sh", "-c", "head -c 1073741824 /dev/urandom > '%s'" % big], check=True)
    subprocess.run(["cat", big], stdout=subprocess.DEVNULL)
    for algorithm, option in ALGORITHMS:
        (theirs, _), (ours, _) = measure_together(
            [["rhash", option, big], [PROGRAM, "-a", algorithm, big]], DATA)
        ratio("1GiB-" + algorithm, ours, theirs, 1.1)
        print("rate 1GiB-%s: rhash %.0f MB/s, kelvane-sum %.0f MB/s (the digest alone: "
              "digest_bench above)" % (algorithm, (1 << 30) / theirs / 1e6, (1 << 30) / ours / 1e6))
    bench_seven_at_once(big)

    print("== peak resident memory")
    bench_tree_memory()
    one = os.path.join(DATA, "1mib.bin")
    with open(one, "wb") as f:
        f.write(os.urandom(1 << 20))
    sizes = {"1MiB": measure([PROGRAM, one], DATA)[1], "1GiB": measure([PROGRAM, big], DATA)[1]}
    for label, peak in sizes.items():
        print("memory one file of %s: %d KiB" % (label, peak))
    growth = (sizes["1GiB"] - sizes["1MiB"]) / 1024
    print("memory one file growth %.1f MiB (target flat: %s)"
          % (growth, "met" if growth <= 4 else "NOT met"))


if __name__ == "__main__":
    main()
