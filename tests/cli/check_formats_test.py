#!/usr/bin/env python3
"""kelvane-sum --check as a process: the lines that other tools write, read as
they arrive, and the verdicts and exit codes that each case gives.

  check_formats_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import os
import queue
import resource
import subprocess
import threading
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import WINDOWS, digest_of, read, run, tool, write


def coreutils_check(sums, cwd, *options, command="sha256sum"):
    """The verdict lines of coreutils for a sums file (the oracle)."""
    done = subprocess.run([command, "-c", *options, sums], cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape")


# The longest sums line that is read, as src/cli/SumsFormat.h sets it.
LONGEST_LINE = 1 << 20
FILES = {"a": b"abc", "b c": b"", "n\u00e9": b"\xe9t\xe9"}
OPENSSL = {"md5": "-md5", "sha1": "-sha1", "sha256": "-sha256", "sha384": "-sha384",
           "sha512": "-sha512", "ripemd160": "-ripemd160"}
RHASH = {"crc32": "--crc32", "md5": "--md5", "sha1": "--sha1", "ripemd160": "--ripemd160",
         "sha256": "--sha256", "sha384": "--sha384", "sha512": "--sha512"}
COREUTILS = {"md5": "md5sum", "sha1": "sha1sum", "sha256": "sha256sum", "sha384": "sha384sum",
             "sha512": "sha512sum"}
OLD_OPENSSL = {"md5": "MD5", "sha1": "SHA1", "sha256": "SHA256", "sha384": "SHA384",
               "sha512": "SHA512", "ripemd160": "RIPEMD160"}


def hexes(name, *algorithms):
    return [digest_of(a, FILES[name]) for a in algorithms]


def all_ok(names=FILES):
    return "".join("%s: OK\n" % name for name in names)


class Forms(base.Tree):
    """Each form of line that --check reads, made by the real tool where one
    writes it: the verdicts, the exit code and what coreutils says of it."""

    def setUp(self):
        super().setUp()
        for name, data in FILES.items():
            write(self.root, name, data)

    def made(self, *command, names=FILES, comments=True):
        text = tool(*command, *names, cwd=self.root)
        if not comments:
            text = "".join(line for line in text.splitlines(True) if not line.startswith(";"))
        return text.encode()

    def rows(self):
        """(what, sums bytes, exit code, verdicts, text on standard error, the
        coreutils command that reads it too or None)."""
        sha = digest_of("sha256", b"abc")
        rows = []
        for algorithm, command in COREUTILS.items():
            for mode in ([], ["-b"], ["--tag"]):
                rows.append(("%s %s" % (command, mode), self.made(command, *mode), 0, all_ok(),
                             "", command))
        for algorithm, option in OPENSSL.items():
            # OpenSSL 3 writes SHA2-256(a)= and RIPEMD-160(a)=; coreutils reads
            # only the spellings of its own tags.
            made = self.made("openssl", "dgst", option)
            reader = COREUTILS.get(algorithm) if algorithm in ("md5", "sha1") else None
            rows.append(("openssl dgst " + option, made, 0, all_ok(), "", reader))
            rows.append(("openssl dgst -r " + option, self.made("openssl", "dgst", "-r", option),
                         0, all_ok(), "", COREUTILS.get(algorithm)))
            older = "".join("%s(%s)= %s\n" % (OLD_OPENSSL[algorithm], name,
                                               digest_of(algorithm, data))
                            for name, data in FILES.items())
            rows.append(("OpenSSL 1 " + OLD_OPENSSL[algorithm], older.encode(), 0, all_ok(), "",
                         COREUTILS.get(algorithm)))
        for algorithm, option in RHASH.items():
            for form in (["--sfv"], [], ["--simple"], ["--bsd"]):
                rows.append(("rhash %s %s" % (option, form), self.made("rhash", option, *form),
                             0, all_ok(), "", None))
        several = [RHASH[a] for a in ("crc32", "md5", "sha1", "sha256")]
        every = list(RHASH.values())
        for options in (several, every, ["--md5", "--ripemd160", "--sha512"]):
            for form in ([], ["--simple"], ["--sfv"]):
                rows.append(("rhash %s %s" % (" ".join(options), form),
                             self.made("rhash", *options, *form), 0, all_ok(), "", None))
        rows += [
            ("one blank", ("%s a\n%s  b c\n" % (sha, sha)).encode(), 2,
             "a: OK\n b c: FAILED open or read\n", "1 listed file could not be read",
             "sha256sum"),
            ("two blanks, then one", ("%s  a\n%s a\n" % (sha, sha)).encode(), 0, "a: OK\n",
             "1 line is improperly formatted", "sha256sum"),
            ("leading blanks", (" \t %s  a\n  \\SHA256 (a) = %s\n" % (sha, sha)).encode(), 0,
             "a: OK\na: OK\n", "", "sha256sum"),
            ("byte-order mark", b"\xef\xbb\xbf" + self.made("sha256sum"), 0, all_ok(), "",
             None),
            ("upper case", "".join("%s  %s\n" % (digest_of("sha256", data).upper(), name)
                                   for name, data in FILES.items()).encode(),
             0, all_ok(), "", "sha256sum"),
            ("mismatch in rhash's several", ("a  352441c2  %s\n" % ("0" * 32)).encode(), 1,
             "a: FAILED\n", "1 computed checksum did NOT match", None),
            ("rhash --md4 --md5", self.made("rhash", "--md4", "--md5"), 1, "",
             "no properly formatted checksum lines found", None),
            ("SHA-224, not offered", self.made("sha224sum", "--tag"), 1, "",
             "no properly formatted checksum lines found", None),
            ("BLAKE2, not offered", self.made("b2sum", "--tag"), 1, "",
             "no properly formatted checksum lines found", None),
            ("empty", b"", 1, "", "no properly formatted checksum lines found", None),
            ("UTF-16", self.made("sha256sum").decode().encode("utf-16"), 0, all_ok(), "", None),
            ("UTF-16, big-endian", b"\xfe\xff" + self.made("sha256sum").decode().encode(
                "utf-16-be"), 0, all_ok(), "", None),
            ("UTF-16 without its mark", self.made("sha256sum").decode().encode("utf-16-le"), 1,
             "", ": UTF-16 text without a byte-order mark, which is not read", None),
        ]
        if not WINDOWS:  # a name that Windows cannot hold
            write(self.root, "a\\b", b"abc")
            rows.append(("blanks, then an escaped tag", (" \\SHA256 (a\\\\b) = %s\n" % sha)
                         .encode(), 0, "a\\b: OK\n", "", "sha256sum"))
        return rows

    def check_one(self, sums_name, code, verdicts, message):
        got = run("-c", sums_name, cwd=self.root)
        self.assertEqual(got[:2], (code, verdicts), (read(os.path.join(self.root, sums_name)),
                                                      got[2]))
        if message:
            self.assertIn(message, got[2])
            if "UTF-16" in message:
                self.assertNotIn("no properly formatted", got[2])
        else:
            self.assertEqual(got[2], "")

    def test_each_form(self):
        # The forms that verify are checked in one run, to keep Wine's processes
        # few; each alone only when that run fails, to name the form.
        verified = []
        for number, (what, sums, code, verdicts, message, reader) in enumerate(self.rows()):
            name = "sums-%d" % number
            write(self.root, name, sums)
            if reader:
                self.assertEqual(coreutils_check(name, self.root, command=reader)[1], verdicts,
                                 what)
            if code == 0 and not message:
                verified.append((what, name, verdicts))
                continue
            with self.subTest(what):
                self.check_one(name, code, verdicts, message)
        got = run("-c", *[name for _, name, _ in verified], cwd=self.root)
        if got != (0, "".join(verdicts for _, _, verdicts in verified), ""):
            for what, name, verdicts in verified:
                with self.subTest(what):
                    self.check_one(name, 0, verdicts, "")

    def test_dash_in_sums_from_standard_input(self):
        sha = digest_of("sha256", b"abc")
        sums = ("%s  a\n%s  -\n" % (sha, sha)).encode()
        expected = (0, "a: OK\n")
        self.assertEqual(coreutils_check_input(sums, self.root), expected)
        code, out, err = run("-c", stdin=sums, cwd=self.root)
        self.assertEqual((code, out), expected)
        self.assertIn("1 line is improperly formatted", err)
        # Named in a sums file that is not standard input, "-" is standard input.
        write(self.root, "sums", ("%s  -\n" % sha).encode())
        self.assertEqual(run("-c", "sums", stdin=b"abc", cwd=self.root)[:2], (0, "-: OK\n"))


def coreutils_check_input(sums, cwd):
    done = subprocess.run(["sha256sum", "-c"], input=sums, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    return done.returncode, done.stdout.decode()


class NameEndsAtNul(base.Tree):
    def test_verdict_names_the_file_checked(self):
        write(self.root, "plain", b"x")
        line = "%s  plain\0junk\n" % digest_of("sha256", b"x")
        write(self.root, "zero.sums", line.encode())
        self.assertEqual(coreutils_check("zero.sums", self.root), (0, "plain: OK\n"))
        self.assertEqual(run("-c", "zero.sums", cwd=self.root), (0, "plain: OK\n", ""))


class IgnoreMissing(base.Tree):
    def test_skips_only_files_that_are_not_there(self):
        write(self.root, "a", b"abc")
        os.mkdir(os.path.join(self.root, "adir"))
        sums = "".join("%s  %s\n" % (digest_of("sha256", b"abc"), name)
                       for name in ("a", "missing", "adir"))
        write(self.root, "sums", sums.encode())
        verdicts = "a: OK\nadir: FAILED open or read\n"
        self.assertEqual(coreutils_check("sums", self.root, "--ignore-missing"), (1, verdicts))
        code, out, err = run("-c", "--ignore-missing", "sums", cwd=self.root)
        self.assertEqual((code, out), (2, verdicts))
        self.assertIn("adir: ", err)
        self.assertNotIn("missing", err)

    def test_skips_folder_lines_whose_folder_is_not_there(self):
        write(self.root, "a", b"abc")
        sums = "%s  a\nSHA256-TREE (gone) = %s\nSHA256-DIR (gone/) = %s\n" % (
            digest_of("sha256", b"abc"), "0" * 64, "0" * 64)
        write(self.root, "sums", sums.encode())
        self.assertEqual(run("-c", "--ignore-missing", "sums", cwd=self.root), (0, "a: OK\n", ""))


class ReadAsItArrives(base.Tree):
    def test_piped_sums_show_verdicts_before_they_end(self):
        write(self.root, "a", b"abc")
        write(self.root, "b", b"")
        process = subprocess.Popen(base.RUNNER + [base.PROGRAM, "-c"], cwd=self.root,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        lines = queue.Queue()
        reader = threading.Thread(target=lambda: [lines.put(line) for line in process.stdout])
        reader.start()
        try:
            for name, data in (("a", b"abc"), ("b", b"")):
                process.stdin.write(("%s  %s\n" % (digest_of("sha256", data), name)).encode())
                process.stdin.flush()
                # The sums file stays open: the verdict comes only if it is read as it arrives.
                self.assertEqual(lines.get(timeout=20), ("%s: OK\n" % name).encode())
        finally:
            process.stdin.close()
            self.assertEqual(process.wait(timeout=20), 0)
            reader.join()
            process.stderr.close()

    @unittest.skipIf(WINDOWS, "peak memory is measured through the Linux process's resource usage")
    def test_one_long_line_costs_about_its_length(self):
        good = "%s  a\n" % digest_of("sha256", b"abc")
        write(self.root, "a", b"abc")
        write(self.root, "short.sums", good.encode())
        length = 50 * 1000 * 1000
        write(self.root, "long.sums", b"x" * length + b"\n" + good.encode())
        figures = {}
        for sums in ("short.sums", "long.sums"):
            # GNU time measures from a small process of its own: a child of this
            # test would count the test's own memory from before it started.
            # AddressSanitizer's builds would otherwise keep freed blocks for a while.
            done = subprocess.run(["/usr/bin/time", "-f", "%M", base.PROGRAM, "-c", sums],
                                  cwd=self.root, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=dict(os.environ, ASAN_OPTIONS=":".join(
                                      filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                    "quarantine_size_mb=0"]))),
                                  timeout=30)
            self.assertEqual((done.returncode, done.stdout), (0, b"a: OK\n"), sums)
            figures[sums] = int(done.stderr.split()[-1]) * 1024  # the peak resident set, KiB
        grown = figures["long.sums"] - figures["short.sums"]
        self.assertLess(grown, 2 * length, figures)


class LongLines(base.Tree):
    def test_a_line_longer_than_the_bound_is_improperly_formatted_and_the_next_read(self):
        write(self.root, "a", b"abc")
        good = "%s  a" % digest_of("sha256", b"abc")
        longest = " " * (LONGEST_LINE - len(good)) + good  # blanks before a line are read
        too_long = " " + longest
        def malformed(number):
            return ("kelvane-sum: sums: %d: improperly formatted checksum line\n"
                    "kelvane-sum: WARNING: 1 line is improperly formatted\n" % number)
        nothing = "kelvane-sum: sums: no properly formatted checksum lines found\n"
        cases = [
            ([], "\n", [longest], (0, "a: OK\n", "")),
            ([], "\n", [too_long, good], (0, "a: OK\n", malformed(1))),
            ([], "\n", ["x" * (3 * LONGEST_LINE), good], (0, "a: OK\n", malformed(1))),
            ([], "\n", [good, too_long], (0, "a: OK\n", malformed(2))),
            ([], "", [too_long], (1, "", malformed(1).split("\n")[0] + "\n" + nothing)),
            (["-z"], "\0", [too_long, longest], (0, "a: OK\n", malformed(1))),
        ]
        for options, end, lines, expected in cases:
            with self.subTest(options=options, lengths=[len(line) for line in lines]):
                write(self.root, "sums", end.join(lines).encode() + end.encode())
                self.assertEqual(run("-c", "-w", *options, "sums", cwd=self.root), expected)

    @unittest.skipIf(WINDOWS, "the memory limit is set on the Linux process")
    @unittest.skipIf(os.environ.get("KELVANE_SANITIZER"),
                     "a sanitizer reserves more address space than the limit")
    def test_a_line_without_an_end_is_skipped_under_a_memory_limit(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (100 << 20, 100 << 20))
        zeros = subprocess.Popen(["head", "-c", "300M", "/dev/zero"], stdout=subprocess.PIPE)
        done = subprocess.run([base.PROGRAM, "-c", "-"], stdin=zeros.stdout,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=limit,
                              timeout=60)
        zeros.stdout.close()
        zeros.wait()
        self.assertEqual((done.returncode, done.stdout, done.stderr), (1, b"", (
            b"kelvane-sum: standard input: no properly formatted checksum lines found\n")))


class RecordsEndingWithNul(base.Tree):
    def setUp(self):
        super().setUp()
        self.names = ["t/a", "t/b c"] + (
            [] if WINDOWS else ["t/0/line\nfeed", "t/back\\slash"])
        for name in self.names:
            write(self.root, name, name.encode())

    def test_a_listing_written_with_zero_checks_with_zero_only(self):
        code, listing, _ = run("-r", "-z", "t", cwd=self.root)
        self.assertEqual(code, 0)
        write(self.root, "sums", listing.encode())
        code, out, err = run("-c", "-z", "sums", cwd=self.root)
        self.assertEqual((code, out.count(": OK\n"), err), (0, len(self.names), ""))
        self.assertEqual(run("-c", "sums", cwd=self.root),
                         (2, "", "kelvane-sum: sums: records end with NUL; use --check -z\n"))
        # One record: what follows its NUL is no other record.
        write(self.root, "one", listing[:listing.index("\0") + 1].encode())
        self.assertEqual(run("-c", "one", cwd=self.root)[:2], (0, self.names[-1] + ": OK\n"))


if __name__ == "__main__":
    base.main()  # the program and runner from the command line, then this file's tests
