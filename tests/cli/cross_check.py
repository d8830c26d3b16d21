#!/usr/bin/env python3
"""One folder digest from kelvane-sum on Linux and kelvane-sum.exe under
Wine, on the same trees.

  cross_check.py KELVANE_SUM KELVANE_SUM_EXE RUNNER...
"""
import os
import shutil
import subprocess
import sys
import tempfile

ALGORITHMS = "md5,sha1,sha256,sha384,sha512,rmd160,crc32"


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


def digests(output):
    """The digests of each line, without the path as written."""
    return [line.lstrip("\\").split(" ")[0] + " " + line.split(" = ")[-1]
            for line in output.splitlines()]


def main():
    linux, windows = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    runner = [os.path.abspath(sys.argv[3])] + sys.argv[4:]
    root = tempfile.mkdtemp(prefix="kelvane-cross-")
    failures = 0
    try:
        make_tree(root)
        cases = [(["t"], ["t"]), (["t/"], ["t\\"]), (["t/sub/deeper"], ["t\\sub\\deeper"])]
        for linux_path, windows_path in cases:
            for option in ([], ["--recursive"]):
                ours = subprocess.run([linux, "-a", ALGORITHMS, "--directory"] + linux_path +
                                      option, cwd=root, capture_output=True, text=True)
                theirs = subprocess.run(runner + [windows, "-a", ALGORITHMS, "--directory"] +
                                        windows_path + option, cwd=root, capture_output=True,
                                        text=True)
                same = ours.returncode == theirs.returncode == 0 and \
                    digests(ours.stdout) == digests(theirs.stdout)
                print("%s %s %s" % ("same" if same else "DIFFERENT", linux_path[0],
                                    " ".join(option)))
                if not same:
                    failures += 1
                    print(ours.stdout + ours.stderr + theirs.stdout + theirs.stderr)
    finally:
        shutil.rmtree(root)
    print("cross-check: %s" % ("passed" if failures == 0 else "%d FAILED" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
