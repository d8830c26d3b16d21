#!/usr/bin/env python3
"""kelvane-sum's options that coreutils' sha256sum and rhash have too, as
command lines run by both: the same output, and the documented exit codes.

  sum_options_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import os
import re
import subprocess
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import WINDOWS, digest_of, run, write

SHA = digest_of("sha256", b"abc")


def coreutils(arguments, cwd, command="sha256sum"):
    done = subprocess.run([command, *arguments], cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape"), \
        done.stderr.decode("utf-8", "surrogateescape")


def said(text, program):
    """Their standard error in our program's name, without the algorithm that
    sha256sum names in its warning."""
    return text.replace(program, "kelvane-sum").replace("improperly formatted SHA256 checksum",
                                                        "improperly formatted checksum")


def usage_error(message):
    return "kelvane-sum: %s\nTry 'kelvane-sum --help' for more information.\n" % message


class AgainstCoreutils(base.Tree):
    def setUp(self):
        super().setUp()
        write(self.root, "a", b"abc")
        write(self.root, "b", b"")
        write(self.root, "-b", b"dash")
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
        # Usage errors in getopt's words and coreutils' (exit status 1 there).
        (["--bogus", "a"], 2, False),
        (["--bogus=x", "a"], 2, False),
        (["-x", "a"], 2, False),
        (["-bx", "a"], 2, False),
        (["--t", "a"], 2, False),
        (["--t=x", "a"], 2, False),
        (["--tag=1", "a"], 2, False),
        (["--zero=", "a"], 2, False),
        (["-c", "--stat=1", "s"], 2, False),
        (["--quiet", "a"], 2, False),
        (["--status", "a"], 2, False),
        (["--strict", "a"], 2, False),
        (["-w", "a"], 2, False),
        (["--ignore-missing", "a"], 2, False),
        (["--tag", "-c", "s"], 2, False),
        (["-c", "--tag", "s"], 2, False),
        # Abbreviations that name one option in both programs, as scripts use them.
        (["--ta", "a"], 0, False),
        (["--bin", "a", "b"], 0, False),
        (["--z", "a"], 0, False),
        (["--ch", "s"], 0, False),
        (["-c", "--stat", "s"], 0, False),
        (["-c", "--q", "s"], 0, False),
        (["--che", "--stric", "--war", "s"], 1, False),
        (["-c", "--ign", "m"], 1, False),
        # Options after operands; -- before an operand that looks like an option.
        (["a", "--tag"], 0, False),
        (["--", "-b"], 0, False),
        (["-t", "--", "a", "-b"], 0, False),
    ]

    def test_command_lines(self):
        for arguments, code, system_text in self.ROWS:
            with self.subTest(" ".join(arguments)):
                theirs = coreutils(arguments, self.root)
                ours = run(*arguments, cwd=self.root)
                self.assertEqual((ours[0], ours[1]), (code, theirs[1]), ours[2])
                if system_text and WINDOWS:
                    self.assertEqual(len(ours[2].splitlines()),
                                     len(said(theirs[2], "sha256sum").splitlines()))
                else:
                    self.assertEqual(ours[2], said(theirs[2], "sha256sum"))

    def test_operands_that_begin_with_a_slash(self):
        # Absolute paths, which on Windows name a file from the drive's root,
        # never an option.
        path = os.path.join(self.root, "a")
        self.assertEqual(run(path, cwd=self.root), coreutils([path], self.root))
        code, out, err = run("/nothere", cwd=self.root)
        self.assertEqual((code, out), (2, ""))
        self.assertTrue(err.startswith("kelvane-sum: /nothere: "), err)

    # Options with a value, which sha256sum lacks, against cksum's -a: our
    # arguments, cksum's, and whether they are a usage error.
    VALUE_ROWS = [
        (["-a"], ["-a"], True),
        (["--algorithm"], ["--algorithm"], True),
        (["--algo"], ["--algo"], True),
        (["-a", ""], ["-a", ""], True),
        (["--algorithm="], ["--algorithm="], True),
        (["-a", "md5,"], ["-a", "md5,"], True),
        (["-a", "bogus"], ["-a", "bogus"], True),
        (["-a", "bogus", "-a", "md5", "a"], ["-a", "bogus", "-a", "md5", "a"], True),
        (["--al", "md5", "--tag", "a"], ["--al", "md5", "a"], False),
        (["--algorithm=md5", "--tag", "a"], ["--algorithm=md5", "a"], False),
        (["-amd5", "--tag", "a"], ["-amd5", "a"], False),
        (["-ba", "md5", "--tag", "a"], ["-a", "md5", "a"], False),
    ]

    def test_options_with_a_value_as_cksum(self):
        for ours, theirs, refused in self.VALUE_ROWS:
            with self.subTest(" ".join(ours)):
                code, out, err = coreutils(theirs, self.root, "cksum")
                self.assertEqual(code, 1 if refused else 0)
                got = run(*ours, cwd=self.root)
                self.assertEqual(got[:2], (2 if refused else 0, out))
                # cksum lists its own algorithms as the valid arguments.
                self.assertEqual([line for line in got[2].splitlines() if not line.startswith("  - ")],
                                 [line for line in said(err, "cksum").splitlines()
                                  if not line.startswith("  - ")])

    def test_counts(self):
        expected = coreutils(["a", "b"], self.root)
        refused = ("abc", "0", "300", "257", "-1", "", "1x", " 4", "0x10", "1e2")
        rows = [
            ("jobs", (lambda n: ["-j", n], lambda n: ["--jobs=" + n], lambda n: ["--jo", n]),
             (["-j", "1"], ["-j4"], ["--jobs=010"], ["-tj", "256"])),
            ("readers", (lambda n: ["--readers", n], lambda n: ["--readers=" + n],
                         lambda n: ["--rea", n]),
             (["--readers", "1"], ["--readers=010"], ["--rea", "256"])),
        ]
        for what, forms, accepted in rows:
            for i, given in enumerate(refused):
                arguments = forms[i % 3](given)
                self.assertEqual(run(*arguments, "a", "b", cwd=self.root),
                                 (2, "", usage_error("invalid number of %s: '%s'" % (what, given))),
                                 arguments)
            for arguments in accepted:
                self.assertEqual(run(*arguments, "a", "b", cwd=self.root), expected, arguments)

    def test_usage_errors_of_our_own_options(self):
        rows = [
            (["--st", "a"], "option '--st' is ambiguous; possibilities: '--string' '--status' "
                            "'--strict'"),
            (["--string"], "option '--string' requires an argument"),
            (["-j"], "option requires an argument -- 'j'"),
            (["-bj"], "option requires an argument -- 'j'"),
            (["--no-progress=no", "a"], "option '--no-progress' doesn't allow an argument"),
            (["--string", "x", "a"], "extra operand 'a'"),
            (["--string=", "a"], "extra operand 'a'"),
            (["--string", "x", "--directory", "."], "options --string and --directory are "
                                                    "mutually exclusive"),
            (["--directory", ".", "-c"], "the --directory option is meaningless when verifying "
                                         "checksums"),
            (["-c", "--compare", "00", "s"], "the --compare option is meaningless when "
                                             "verifying checksums"),
            (["--unl", ".", "a"], "the --unlisted option is meaningful only when verifying "
                                  "checksums"),
            (["-r"], "missing operand: --recursive lists DIR and FILE operands"),
            (["--compare", "00", "a", "b"], "--compare needs one input and one algorithm"),
        ]
        for arguments, message in rows:
            with self.subTest(" ".join(arguments)):
                self.assertEqual(run(*arguments, cwd=self.root), (2, "", usage_error(message)))

    def test_values_are_taken_as_getopt_takes_them(self):
        rows = [
            (["--string", "--st"], b"--st"),
            (["--strin=--tag"], b"--tag"),
            (["--string="], b""),
            (["--string", "-"], b"-"),
            (["--string", "--"], b"--"),
            (["--string", "a", "--string", "b"], b"b"),
        ]
        for arguments, text in rows:
            with self.subTest(" ".join(arguments)):
                self.assertEqual(run(*arguments),
                                 (0, digest_of("sha256", text) + "  (string)\n", ""))

    @unittest.skipIf(WINDOWS, "Windows names hold no line feed")
    def test_zero_leaves_names_unescaped(self):
        write(self.root, "line\nfeed", b"x")
        for arguments in (["-z", "line\nfeed"], ["--tag", "-z", "line\nfeed"]):
            self.assertEqual(run(*arguments, cwd=self.root),
                             coreutils(arguments, self.root), arguments)


def option_lines(help_text):
    """Each option line of a --help text: (long name, description), the
    description's lines joined."""
    options, name = {}, None
    for line in help_text.splitlines():
        match = re.match(r"^  (?:-\w, |    )(--[\w-]+)(?:=[A-Z]+)?(?: {2,}(\S.*))?$", line)
        if match:
            name = match.group(1)
            options[name] = match.group(2) or ""
        elif name and line.startswith(" " * 20):
            options[name] = (options[name] + " " + line.strip()).strip()
        else:
            name = None
    return options


class Help(unittest.TestCase):
    def test_form_of_coreutils(self):
        code, ours, err = run("--help")
        self.assertEqual((code, err), (0, ""))
        theirs = coreutils(["--help"], None)[1]
        lines = ours.splitlines()
        self.assertEqual(lines[0], "Usage: kelvane-sum [OPTION]... [FILE]...")
        # What the program does follows the usage; one blank line, then the
        # line on standard input as sha256sum words it.
        blank = lines.index("")
        self.assertTrue(all(line.startswith("  or:  kelvane-sum ") for line in lines[1:4]))
        self.assertTrue(lines[blank - 1].endswith("."))
        self.assertEqual(lines[blank:blank + 2],
                         theirs.splitlines()[theirs.splitlines().index(""):][:2])
        self.assertNotIn("\n\n\n", ours)
        for heading in ("Positionals:", "Options:", "OPTIONS:"):
            self.assertNotIn(heading, lines)
        self.assertEqual([line for line in lines if len(line) > 79], [])
        self.assertIn("  -h, --help            display this help and exit", lines)
        # Where the release archives and the Debian package put the definition.
        self.assertIn("Its definition is folder-digest.md,\nbeside the program in the release "
                      "archives, and in /usr/share/doc/kelvane-sum\nwhen installed from the "
                      "Debian package.", ours)

    def test_descriptions_are_lower_case_imperatives(self):
        ours = option_lines(run("--help")[1])
        theirs = option_lines(coreutils(["--help"], None)[1])
        self.assertGreaterEqual(len(ours), 22)
        for name, description in ours.items():
            self.assertRegex(description, r"^[a-z]", name)
        # Where the option does what sha256sum's does, in its words.
        for name in ("--check", "--ignore-missing", "--quiet", "--status", "--strict", "--warn",
                     "--help", "--version"):
            self.assertEqual(ours[name], theirs[name], name)
        # --check -z reads what -z writes, where sha256sum refuses the pair.
        self.assertEqual(ours["--zero"], theirs["--zero"] + "; with --check, read records that "
                                         "end with NUL")
        self.assertEqual(ours["--jobs"], "set the number of threads that digest at once, lanes "
                                         "and files together (default the processor count)")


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
