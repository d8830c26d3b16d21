#!/usr/bin/env python3
"""kelvane-sum next to rhash, files in the page cache: ratio lines (rhash's
time over ours, higher is better) with each target, the scaling of -j, and
peak resident memory. Times are medians of interleaved runs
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


def ratio(name, ours, theirs, target):
    value = theirs / ours
    verdict = "met" if value >= target else "NOT met"
    print("ratio %s %.2f (target %.2f: %s; rhash %.3f s, kelvane-sum %.3f s)"
          % (name, value, target, verdict, theirs, ours))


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

    print("== peak resident memory")
    trees = {}
    for count in (2000, 200000):
        folder = os.path.join(DATA, "tree-%d" % count)
        make_files(folder, count, 1, per_folder=500)
        trees[count] = measure([PROGRAM, "--directory", ".", "--recursive"], folder)[1]
        print("memory tree of %d files: %d KiB" % (count, trees[count]))
    growth = (trees[200000] - trees[2000]) / 1024
    print("memory tree growth %.1f MiB (target within 16 MiB: %s)"
          % (growth, "met" if growth <= 16 else "NOT met"))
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
