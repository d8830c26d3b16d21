#!/usr/bin/env python3
"""kelvane-sum --check as a process: the lines that other tools write, read as
they arrive, and the verdicts and exit codes that each case gives.

  check_formats_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import os
import subprocess
import sys
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import WINDOWS, digest_of, read, run, tool, write


def coreutils_check(sums, cwd, *options):
    """sha256sum's verdict lines for a sums file (the oracle: coreutils)."""
    done = subprocess.run(["sha256sum", "-c", *options, sums], cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape")


class NameEndsAtNul(base.Tree):
    def test_verdict_names_the_file_checked(self):
        write(self.root, "plain", b"x")
        line = "%s  plain\0junk\n" % digest_of("sha256", b"x")
        write(self.root, "nul.sums", line.encode())
        self.assertEqual(coreutils_check("nul.sums", self.root), (0, "plain: OK\n"))
        self.assertEqual(run("-c", "nul.sums", cwd=self.root), (0, "plain: OK\n", ""))


def main():
    base.PROGRAM = os.path.abspath(sys.argv[1])
    arguments = sys.argv[2:]
    if arguments[:1] == ["--runner"]:
        base.RUNNER = [os.path.abspath(arguments[1])] + arguments[2:]
        arguments = []
    unittest.main(argv=[sys.argv[0], "-v"] + arguments)


if __name__ == "__main__":
    main()
