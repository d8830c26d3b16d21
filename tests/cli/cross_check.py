#!/usr/bin/env python3
"""One folder digest from kelvane-sum on Linux, kelvane-sum.exe under Wine and
the dialog program kelvane.exe under Wine, on the same trees, and each equal
to the digest that this script computes from the files' bytes in walk order.

  cross_check.py KELVANE_SUM KELVANE_SUM_EXE DIALOG_DIGESTS_EXE KELVANE_EXE RUNNER...

DIALOG_DIGESTS_EXE works the dialog through its windows; it runs once, with
one dialog, for every folder. Where nothing at all is fed (no file, or empty
files only) kelvane-sum writes the digest of no bytes and the dialog instead
reports a calculation error: that is checked as such.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
import folder_oracle  # noqa: E402

ALGORITHMS = "md5,sha1,sha256,sha384,sha512,rmd160,crc32"
# The digests of no bytes.
EMPTY = folder_oracle.Digests().hex()
CALCULATION_ERROR = "box Kelvane Error: An error occured during calculation. Please retry"


def write(root, name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_tree(root):
    write(root, "t/n\u00e9e", b"accented ")
    write(root, "t/\u4e2d\u6587/\u00fc", b"cjk ")
    write(root, "t/Case", b"upper ")
    write(root, "t/case", b"lower ")
    write(root, "t/CASE/inner", b"folder ")
    write(root, "t/empty", b"")
    write(root, "t/sub/empty-too", b"")
    write(root, "t/sub/deeper/leaf", b"leaf ")
    write(root, "side/outside", b"outside ")
    os.symlink("../../side", os.path.join(root, "t/sub/to-side"))
    os.symlink("..", os.path.join(root, "t/sub/deeper/up"))
    os.symlink(".", os.path.join(root, "t/self"))
    deep = "t/" + "/".join(["long-folder-name-%02d-" % i + "x" * 40 for i in range(6)])
    write(root, deep + "/deep-file", b"deep ")
    assert len(os.path.join(root, deep)) > 259
    os.makedirs(os.path.join(root, "void"))
    write(root, "t/.dot-file", b"dot ")
    return deep


# Seeded trees with dot-files, files past the read block among small ones,
# and more files than a batch of the read-ahead holds.
RANDOM_TREES = [("r-nested", 300, True, 0.05), ("r-flat", 90, False, 0.1)]


def make_random_trees(root, seed):
    for index, (name, files, nested, large) in enumerate(RANDOM_TREES):
        folder_oracle.make_tree(os.path.join(root, name), seed + index, files, nested, large,
                                byte_limit=24 << 20)


def digests(output):
    """Each algorithm's digest in kelvane-sum's lines (ALGORITHM-DIR (PATH) = HEX)."""
    found = {}
    for line in output.splitlines():
        tag = line.lstrip("\\").split(" ")[0].rsplit("-", 1)[0]
        found[tag.lower()] = line.split(" = ")[-1]
    return found


def dialog_digests(output):
    """Each line's result by (folder, flat or recursive, algorithm)."""
    found = {}
    for line in output.splitlines():
        folder, option, algorithm, result = line.split("\t", 3)
        found[(folder, option, algorithm)] = result
    return found


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def shortened(path):
    return path if len(path) < 60 else "%s...(%d characters)" % (path[:20], len(path))


def folder_sums(command, path, option, root):
    """kelvane-sum's digests of the folder, or its standard error when it failed."""
    flag = ["--recursive"] if option == "recursive" else []
    run = subprocess.run(command + ["-a", ALGORITHMS, "--directory", path] + flag, cwd=root,
                         capture_output=True, text=True)
    return (digests(run.stdout), None) if run.returncode == 0 else (None, run.stderr)


def verdict(algorithm, expected, digest, digest_exe, from_dialog):
    """same: the expected digest in all three; empty: no bytes, the dialog's
    calculation error."""
    if digest != expected or digest_exe != digest:
        return "DIFFERENT"
    if digest == EMPTY[algorithm]:
        return "empty" if from_dialog == CALCULATION_ERROR else "DIFFERENT"
    return "same" if from_dialog == digest else "DIFFERENT"


def main():
    linux, windows, dialog, program = [os.path.abspath(p) for p in sys.argv[1:5]]
    runner = [os.path.abspath(sys.argv[5])] + sys.argv[6:]
    root = tempfile.mkdtemp(prefix="kelvane-cross-")
    seed = int(os.environ.get("KELVANE_SEED", random.randrange(1 << 31)))
    print("seed %d" % seed)
    failures = 0
    try:
        deep = make_tree(root)
        make_random_trees(root, seed)
        # The path as given to kelvane-sum, and to the Windows programs below root.
        cases = [("t", "t"), ("t/", "t\\"), ("t/", "t/"), ("t/sub/deeper", "t\\sub\\deeper"),
                 ("t/sub", "t\\sub"), (deep, deep.replace("/", "\\")), ("void", "void")] + \
            [(name, name) for name, _, _, _ in RANDOM_TREES]
        folders = [windows_path(root) + "\\" + path for _, path in cases]
        environment = dict(os.environ, KELVANE_PROGRAM=windows_path(program),
                           LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        shown = subprocess.run(runner + [dialog, ALGORITHMS] + folders, cwd=root,
                               capture_output=True, text=True, env=environment)
        if shown.returncode != 0:
            failures += 1
            print("the dialog could not be worked:\n" + shown.stdout + shown.stderr)
        results = dialog_digests(shown.stdout)
        for (linux_path, windows_given), folder in zip(cases, folders):
            for option in ("flat", "recursive"):
                sums, linux_error = folder_sums([linux], linux_path, option, root)
                sums_exe, wine_error = folder_sums(runner + [windows], windows_given, option, root)
                if sums is None or sums_exe is None:
                    failures += 1
                    print("FAILED %s %s\n%s%s" % (linux_path, option, linux_error or "",
                                                 wine_error or ""))
                    continue
                oracle = folder_oracle.folder_digests(os.path.join(root, linux_path),
                                                      option == "recursive")
                for algorithm in ALGORITHMS.split(","):
                    digest, digest_exe = sums.get(algorithm), sums_exe.get(algorithm)
                    from_dialog = results.get((folder, option, algorithm))
                    found = verdict(algorithm, oracle[algorithm], digest, digest_exe, from_dialog)
                    print("%s %s %s %s" % (found, algorithm, shortened(windows_given), option))
                    if found == "DIFFERENT":
                        failures += 1
                        print("  expected: %s\n  kelvane-sum: %s\n  kelvane-sum.exe: %s\n"
                              "  kelvane.exe: %s (seed %d)" %
                              (oracle[algorithm], digest, digest_exe, from_dialog, seed))
    finally:
        shutil.rmtree(root)
    print("cross-check: %s" % ("passed" if failures == 0 else "%d FAILED" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
