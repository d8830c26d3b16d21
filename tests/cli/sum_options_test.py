#!/usr/bin/env python3
"""kelvane-sum's options that coreutils' sha256sum and rhash have too, as
command lines run by both: the same output, and the documented exit codes.

  sum_options_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import subprocess
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import WINDOWS, digest_of, run, write

SHA = digest_of("sha256", b"abc")


def coreutils(arguments, cwd):
    done = subprocess.run(["sha256sum", *arguments], cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape"), \
        done.stderr.decode("utf-8", "surrogateescape")


def said(text, program):
    """Standard error without what differs only in the programs' names and
    wording around the message: the prefix, the hint to --help, the
    algorithm that sha256sum names in its warning."""
    lines = []
    for line in text.splitlines():
        if line in ("Try 'sha256sum --help' for more information.",
                    "Run with --help for more information."):
            continue
        line = line.replace(program + ": ", "", 1)
        lines.append(line.replace("improperly formatted SHA256 checksum", "improperly formatted "
                                  "checksum"))
    return lines


class AgainstCoreutils(base.Tree):
    def setUp(self):
        super().setUp()
        write(self.root, "a", b"abc")
        write(self.root, "b", b"")
        write(self.root, "s", ("bad\n%s  a\n" % SHA).encode())
        write(self.root, "m", ("%s  a\n%s  nothere\n" % ("0" * 64, SHA)).encode())
        write(self.root, "n", ("%s  nothere\nbad\n" % SHA).encode())

    # Our arguments (also sha256sum's), our exit code, and whether standard
    # error holds the system's text for an error, which Windows words its own way.
    ROWS = [
        (["-b", "a"], 0, False),
        (["--binary", "a", "b"], 0, False),
        (["-t", "a"], 0, False),
        (["-b", "-t", "a"], 0, False),
        (["-t", "-b", "a"], 0, False),
        (["-z", "a", "b"], 0, False),
        (["-bz", "a"], 0, False),
        (["--tag", "-z", "a"], 0, False),
        (["-t", "--tag", "a"], 0, False),
        (["--tag", "-b", "a"], 0, False),
        (["--tag", "-t", "a"], 2, False),
        (["-c", "-b", "s"], 2, False),
        (["-c", "--text", "s"], 2, False),
        (["-c", "s"], 0, False),
        (["-c", "-w", "s"], 0, False),
        (["-c", "--warn", "--strict", "s"], 1, False),
        (["-c", "--status", "s"], 0, False),
        (["-c", "--status", "--strict", "s"], 1, False),
        (["-c", "--status", "-w", "s"], 0, False),
        (["-c", "-w", "--status", "s"], 0, False),
        (["-c", "--quiet", "--status", "s"], 0, False),
        (["-c", "--status", "--quiet", "s"], 0, False),
        (["-c", "--quiet", "-w", "s"], 0, False),
        (["-c", "-w", "--quiet", "s"], 0, False),
        (["-c", "--ignore-missing", "m"], 1, False),
        (["-c", "--ignore-missing", "--status", "m"], 1, False),
        (["-c", "--status", "n"], 2, True),
        (["-c", "--status", "b"], 1, False),
    ]

    def test_command_lines(self):
        for arguments, code, system_text in self.ROWS:
            with self.subTest(" ".join(arguments)):
                theirs = coreutils(arguments, self.root)
                ours = run(*arguments, cwd=self.root)
                self.assertEqual((ours[0], ours[1]), (code, theirs[1]), ours[2])
                if system_text and WINDOWS:
                    self.assertEqual(len(said(ours[2], "kelvane-sum")),
                                     len(said(theirs[2], "sha256sum")))
                else:
                    self.assertEqual(said(ours[2], "kelvane-sum"), said(theirs[2], "sha256sum"))

    @unittest.skipIf(WINDOWS, "Windows names hold no line feed")
    def test_zero_leaves_names_unescaped(self):
        write(self.root, "line\nfeed", b"x")
        for arguments in (["-z", "line\nfeed"], ["--tag", "-z", "line\nfeed"]):
            self.assertEqual(run(*arguments, cwd=self.root),
                             coreutils(arguments, self.root), arguments)


class AgainstRhash(base.Tree):
    def setUp(self):
        super().setUp()
        write(self.root, "a", b"abc")
        write(self.root, "b c", b"")

    def rhash(self, *arguments):
        done = subprocess.run(["rhash", *arguments], cwd=self.root, stdout=subprocess.PIPE,
                              check=True)
        # rhash --sfv starts with comment lines that hold the time.
        return "".join(line for line in done.stdout.decode().splitlines(True)
                       if not line.startswith(";"))

    def test_sfv_and_upper_case(self):
        rows = [
            (["--sfv"], ["--sfv", "--crc32"]),
            (["--sfv", "-a", "sha256"], ["--sfv", "--sha256"]),
            (["--sfv", "-a", "sha512,md5,crc32,rmd160,sha1"],
             ["--sfv", "--crc32", "--md5", "--sha1", "--ripemd160", "--sha512"]),
            (["--uppercase"], ["--uppercase", "--sha256"]),
            (["--uppercase", "--tag", "-a", "md5"], ["--uppercase", "--bsd", "--md5"]),
        ]
        for ours, theirs in rows:
            expected = self.rhash(*theirs, "a", "b c")
            if "--bsd" in theirs:
                expected = expected.replace("MD5   (", "MD5 (")  # rhash pads its tags
            self.assertEqual(run(*ours, "a", "b c", cwd=self.root), (0, expected, ""), ours)
            # What --sfv writes, --check reads back.
            write(self.root, "sums", expected.encode())
            self.assertEqual(run("-c", "sums", cwd=self.root), (0, "a: OK\nb c: OK\n", ""), ours)

    def test_exclusive_with_check_and_tag(self):
        for arguments in (["--sfv", "--tag", "a"], ["--sfv", "--check", "a"],
                          ["--uppercase", "-c", "a"], ["--sfv", "--directory", "."]):
            self.assertEqual(run(*arguments, cwd=self.root)[:2], (2, ""), arguments)


if __name__ == "__main__":
    base.main()  # the program and runner from the command line, then this file's tests
