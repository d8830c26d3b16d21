#!/usr/bin/env python3
"""kelvane-sum in Italian and in English: each kind of message in the
language that the environment chooses, worded as Debian's coreutils words it
in Italian wherever coreutils says the same thing there; the choice of
language as gettext makes it (natively) or as Windows chooses the dialog's
texts (under Wine, by the locale that Wine takes for the user's); sums lines,
tags and algorithm names the same in both.

  language_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import os
import subprocess
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import ENGLISH, WINDOWS, digest_of, environment, run, write
from sum_options_test import option_lines

# Under Wine, the locale of the Unix environment is the user's, and with it
# the interface language.
ITALIAN = {"LANG": "it_IT.UTF-8", "LC_ALL": "it_IT.UTF-8"}
TRY_HELP = 'Usare "kelvane-sum --help" per ulteriori informazioni.'


def coreutils(command, arguments, cwd, language):
    """A coreutils program's standard error, its name replaced by ours."""
    done = subprocess.run([command, *arguments], cwd=cwd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=environment(language))
    return done.stderr.decode("utf-8").replace(command + ":", "kelvane-sum:")


def first_lines(text):
    """A usage error's lines but the last, without the valid arguments that
    cksum and we list each our own."""
    return [line for line in text.splitlines()[:-1] if not line.startswith("  - ")]


class Messages(base.Tree):
    def setUp(self):
        super().setUp()
        write(self.root, "a", b"abc")
        write(self.root, "s", ("%s  a\n" % digest_of("sha256", b"abc")).encode())

    def both(self, *arguments):
        return (run(*arguments, cwd=self.root, language=ENGLISH),
                run(*arguments, cwd=self.root, language=ITALIAN))

    # Our arguments, and coreutils' program and arguments that make the same
    # usage error (None where only we have it).
    USAGE_ROWS = [
        (["-x", "a"], ("sha256sum", ["-x", "a"])),
        (["--bogus", "a"], ("sha256sum", ["--bogus", "a"])),
        (["--check=1", "s"], ("sha256sum", ["--check=1", "s"])),
        (["--status", "a"], ("sha256sum", ["--status", "a"])),
        (["-c", "-b", "s"], ("sha256sum", ["-c", "-b", "s"])),
        (["-c", "--tag", "s"], ("sha256sum", ["-c", "--tag", "s"])),
        (["--tag", "--text", "a"], ("sha256sum", ["--tag", "--text", "a"])),
        (["-a"], ("cksum", ["-a"])),
        (["-a", "bogus", "a"], ("cksum", ["-a", "bogus", "a"])),
        (["--st", "a"], None),
        (["--string"], None),
        (["--no-progress=no", "a"], None),
        (["--string", "x", "a"], None),
        (["--string", "x", "--directory", "."], None),
        (["-j", "abc", "a"], None),
        (["--readers", "0", "a"], None),
        (["-r"], None),
        (["--compare", "00", "a", "b"], None),
    ]

    def test_usage_errors(self):
        for arguments, theirs in self.USAGE_ROWS:
            with self.subTest(" ".join(arguments)):
                english, italian = self.both(*arguments)
                self.assertEqual(italian[:2], (2, ""))
                lines = italian[2].splitlines()
                self.assertTrue(lines[0].startswith("kelvane-sum: "), lines)
                self.assertEqual(lines[-1], TRY_HELP)
                self.assertNotEqual(first_lines(italian[2]), first_lines(english[2]))
                if theirs:
                    # Where coreutils has the text in Italian, in its words.
                    command, options = theirs
                    in_italian = coreutils(command, options, self.root, ITALIAN)
                    if first_lines(in_italian) != first_lines(
                            coreutils(command, options, self.root, {"LC_ALL": "C"})):
                        self.assertEqual(first_lines(italian[2]), first_lines(in_italian))

    def test_help(self):
        english, italian = self.both("--help")
        self.assertEqual((italian[0], italian[2]), (0, ""))
        lines = italian[1].splitlines()
        self.assertEqual(lines[0], "Uso: kelvane-sum [OPZIONE]... [FILE]...")
        self.assertEqual([line for line in lines if len(line) > 79], [])
        self.assertIn("Stato di uscita:", lines)
        # The line on standard input in sha256sum's Italian words.
        theirs = subprocess.run(["sha256sum", "--help"], stdout=subprocess.PIPE,
                                env=environment(ITALIAN)).stdout.decode("utf-8").splitlines()
        self.assertIn(theirs[theirs.index("") + 1], lines)
        ours, english_options = option_lines(italian[1]), option_lines(english[1])
        self.assertEqual(sorted(ours), sorted(english_options))
        for name, description in ours.items():
            self.assertNotEqual(description, english_options[name], name)
        self.assertEqual(self.both("--version")[1], (0, "kelvane-sum 2.1.0\n", ""))

    def test_system_error_texts(self):
        english, italian = self.both("nothere")
        self.assertEqual(italian[:2], (2, ""))
        self.assertNotEqual(italian[2], english[2])
        if WINDOWS:
            self.skip_part("coreutils' text", "Windows words its errors its own way")
        else:
            self.assertEqual(italian[2], "kelvane-sum: nothere: File o directory non esistente\n")
            self.assertEqual(italian[2], coreutils("sha256sum", ["nothere"], self.root, ITALIAN))

    def test_listing_failures(self):
        english, italian = self.both("-r", "a", "nothere")
        self.assertEqual(italian[:2], english[:2])
        self.assertEqual(italian[0], 2)
        self.assertNotEqual(italian[2], english[2])
        self.assertTrue(italian[2].startswith("kelvane-sum: nothere: "), italian[2])

    def test_unlisted_files_are_new(self):
        write(self.root, "d/a", b"abc")
        write(self.root, "d/b", b"new")
        write(self.root, "listed", ("%s  d/a\n" % digest_of("sha256", b"abc")).encode())
        self.assertEqual(run("-c", "--unlisted", "d", "listed", cwd=self.root, language=ITALIAN),
                         (1, "d/a: OK\nd/b: NUOVO\n",
                          "kelvane-sum: ATTENZIONE: 1 file non è elencato\n"))
        write(self.root, "d/c", b"new")
        self.assertEqual(run("-c", "--unlisted", "d", "listed", cwd=self.root,
                             language=ITALIAN)[2],
                         "kelvane-sum: ATTENZIONE: 2 file non sono elencati\n")

    def check_as_coreutils(self, *sums_lines):
        """Our verdicts and warnings in Italian against sha256sum's, but for
        the verdict that coreutils leaves in English and the system's text,
        which Windows words its own way."""
        write(self.root, "sums", "".join(line + "\n" for line in sums_lines).encode())
        code, out, err = run("-c", "-w", "sums", cwd=self.root, language=ITALIAN)
        done = subprocess.run(["sha256sum", "-c", "-w", "sums"], cwd=self.root,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              env=environment(ITALIAN))
        self.assertEqual(code, 2)
        self.assertEqual(out, done.stdout.decode().replace("FAILED open or read",
                                                           "apertura o lettura NON RIUSCITA"))
        theirs = done.stderr.decode().replace("sha256sum:", "kelvane-sum:").replace(
            "controllo SHA256 non", "controllo non")
        if WINDOWS:
            theirs, err = ([line for line in text.splitlines() if ": gone" not in line]
                           for text in (theirs, err))
        self.assertEqual(err, theirs)
        return err

    def test_check_verdicts_and_warnings(self):
        sha = digest_of("sha256", b"abc")
        write(self.root, "b", b"changed")
        write(self.root, "c", b"changed too")
        err = self.check_as_coreutils("%s  a" % sha, "%s  b" % sha, "%s  gone" % sha, "bad")
        self.assertIn("kelvane-sum: ATTENZIONE: 1 codice di controllo calcolato NON corrisponde",
                      err)
        self.check_as_coreutils("%s  a" % sha, "%s  b" % sha, "%s  c" % sha, "%s  gone" % sha,
                                "%s  gone2" % sha, "bad", "worse")

    def test_check_notes(self):
        write(self.root, "bad", b"bad\n")
        write(self.root, "m", ("%s  gone\n" % digest_of("sha256", b"abc")).encode())
        write(self.root, "records", ("%s  a\0%s  a\0" % (("0" * 64,) * 2)).encode())
        rows = [
            (["-c", "bad"], b"", "bad: nessuna riga del codice di controllo formattata "
                                 "correttamente"),
            (["-c"], b"bad\n", "standard input: nessuna riga del codice di controllo formattata "
                               "correttamente"),
            (["-c", "--ignore-missing", "m"], b"", "m: nessun file è stato verificato"),
            (["-c", "records"], b"", "records: i record terminano con NUL; usare --check -z"),
        ]
        for arguments, stdin, said in rows:
            with self.subTest(" ".join(arguments)):
                english = run(*arguments, stdin=stdin, cwd=self.root)
                italian = run(*arguments, stdin=stdin, cwd=self.root, language=ITALIAN)
                self.assertEqual(italian[:2], english[:2])
                self.assertEqual(italian[2], "kelvane-sum: %s\n" % said)

    def test_compare(self):
        for given, expected in ((digest_of("sha256", b"x"), (0, "OK\n", "")),
                                ("00", (1, "NON RIUSCITO\n", ""))):
            self.assertEqual(run("--string", "x", "--compare", given, language=ITALIAN), expected)

    def test_failures_in_coreutils_words(self):
        os.makedirs(os.path.join(self.root, "d"))
        self.assertEqual(run("d", cwd=self.root, language=ITALIAN),
                         (2, "", "kelvane-sum: d: È una directory\n"))
        if WINDOWS:
            self.skip_part("a link that leads nowhere", "the test makes no links under Wine")
            return
        self.assertEqual(coreutils("sha256sum", ["d"], self.root, ITALIAN),
                         "kelvane-sum: d: È una directory\n")
        os.symlink("nowhere", os.path.join(self.root, "d", "link"))
        self.assertEqual(run("-r", "d", cwd=self.root, language=ITALIAN),
                         (2, "", "kelvane-sum: d/link: un collegamento che non porta da nessuna "
                                 "parte\n"))

    def test_sums_lines_tags_and_algorithms_stay(self):
        write(self.root, "d/x", b"x")
        rows = [["a"], ["--tag", "a"], ["-a", "md5,crc32,rmd160", "a"], ["--sfv", "a"],
                ["-b", "a"], ["-r", "d"], ["--directory", "d", "-r"], ["--string", "x"],
                ["-c", "s"], ["--uppercase", "-a", "sha1", "a"]]
        for arguments in rows:
            with self.subTest(" ".join(arguments)):
                english, italian = self.both(*arguments)
                self.assertEqual(italian, english)
                self.assertEqual(italian[0], 0)


# The environment's language variables and the language that gettext (and
# with it coreutils) takes from them; gettext_only where coreutils, lacking an
# English catalogue, goes on to the next language of LANGUAGE and we have
# English.
PRECEDENCE_ROWS = [
    ({"LANG": "it_IT.UTF-8"}, "it"),
    ({"LC_MESSAGES": "it_IT.UTF-8", "LANG": "en_US.UTF-8"}, "it"),
    ({"LC_MESSAGES": "C", "LANG": "it_IT.UTF-8"}, "en"),
    ({"LC_ALL": "it_IT.UTF-8", "LANG": "en_US.UTF-8"}, "it"),
    ({"LC_ALL": "en_US.UTF-8", "LC_MESSAGES": "it_IT.UTF-8"}, "en"),
    ({"LC_ALL": "C", "LANG": "it_IT.UTF-8"}, "en"),
    ({"LC_ALL": "", "LC_MESSAGES": "it_IT.UTF-8"}, "it"),
    ({"LC_ALL": "it_IT.utf8"}, "it"),
    ({"LC_ALL": "xx_YY.UTF-8", "LANG": "it_IT.UTF-8"}, "en"),
    ({"LANGUAGE": "it"}, "en"),
    ({"LANGUAGE": "it", "LC_ALL": "C"}, "en"),
    ({"LANGUAGE": "it", "LC_ALL": "POSIX"}, "en"),
    ({"LANGUAGE": "it", "LANG": "POSIX"}, "en"),
    ({"LANGUAGE": "it", "LC_MESSAGES": "C", "LANG": "en_US.UTF-8"}, "en"),
    ({"LANGUAGE": "it", "LANG": "xx_YY.UTF-8"}, "en"),
    ({"LANGUAGE": "it", "LANG": "en_US.UTF-8"}, "it"),
    ({"LANGUAGE": "it", "LC_ALL": "C.UTF-8"}, "it"),
    ({"LANGUAGE": "it_CH", "LANG": "en_US.UTF-8"}, "it"),
    ({"LANGUAGE": "it@euro", "LANG": "en_US.UTF-8"}, "it"),
    ({"LANGUAGE": "xx:it", "LANG": "en_US.UTF-8"}, "it"),
    ({"LANGUAGE": "xx", "LANG": "it_IT.UTF-8"}, "en"),
    ({"LANGUAGE": "", "LANG": "it_IT.UTF-8"}, "it"),
    ({"LANGUAGE": "en:it", "LANG": "it_IT.UTF-8"}, "en", "gettext_only"),
]


def language_of(text, english, italian):
    return {english: "en", italian: "it"}.get(text)


def language_said(variables, cwd=None):
    """The language of our first line of a usage error in the environment."""
    said = run("--bogus", cwd=cwd, language=variables)[2].splitlines()[0]
    return language_of(said, "kelvane-sum: unrecognized option '--bogus'",
                       'kelvane-sum: opzione non riconosciuta "--bogus"')


class Choice(base.Tree):
    @unittest.skipIf(WINDOWS, "Windows chooses by the user's interface language")
    def test_precedence_as_gettext(self):
        write(self.root, "zeros", ("0" * 64 + "  zeros\n").encode())
        for row in PRECEDENCE_ROWS:
            variables, expected = row[:2]
            with self.subTest(str(variables)):
                self.assertEqual(language_said(variables, self.root), expected)
                if len(row) == 2:
                    theirs = subprocess.run(["sha256sum", "-c", "zeros"], cwd=self.root,
                                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                            env=environment(variables)).stdout.decode()
                    self.assertEqual(language_of(theirs, "zeros: FAILED\n",
                                                 "zeros: NON RIUSCITO\n"), expected)

    @unittest.skipUnless(WINDOWS, "the POSIX build chooses as gettext does")
    def test_interface_language(self):
        for variables, expected in [({"LANG": "it_IT.UTF-8", "LC_ALL": "it_IT.UTF-8"}, "it"),
                                    ({"LANG": "it_IT.UTF-8"}, "it"),
                                    ({"LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}, "en")]:
            with self.subTest(str(variables)):
                self.assertEqual(language_said(variables), expected)


if __name__ == "__main__":
    base.main()
