#!/usr/bin/env python3
"""kelvane-sum's standard output and error as a process: write errors against
coreutils' sha256sum, and what a terminal shows while the progress line is up.

  output_test.py PROGRAM
"""
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class Tree(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.root = self.directory.name
        with open(os.path.join(self.root, "f"), "wb") as f:
            f.write(b"abc")
        with open(os.path.join(self.root, "sums"), "w") as f:
            f.write("%s  f\n" % sha256(b"abc"))


@unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
class WriteErrors(Tree):
    def run_to_full_disk(self, command):
        with open("/dev/full", "wb") as full:
            done = subprocess.run(command, cwd=self.root, stdin=subprocess.DEVNULL, stdout=full,
                                  stderr=subprocess.PIPE, timeout=60)
        return done.returncode, done.stderr.decode()

    def test_against_coreutils(self):
        error = "kelvane-sum: write error: %s\n" % os.strerror(28)
        # Output of more than one buffer fails while the work goes on.
        many = ["f"] * 3000
        cases = [
            (["f"], 2, error),
            (["-c", "sums"], 2, error),
            (["--help"], 2, error),
            (["--version"], 2, error),
            (many, 2, error),
            (["missing", "f"], 2,
             "kelvane-sum: missing: No such file or directory\n" + error),
            # Nothing written, nothing lost.
            (["-c", "--status", "sums"], 0, ""),
        ]
        for arguments, code, message in cases:
            with self.subTest(arguments[:3]):
                self.assertEqual(self.run_to_full_disk([PROGRAM] + arguments), (code, message))
                coreutils, said = self.run_to_full_disk(["sha256sum"] + arguments)
                self.assertEqual(coreutils != 0, code != 0, said)
                self.assertEqual("write error" in said, "write error" in message, said)


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])


if __name__ == "__main__":
    main()
