#!/usr/bin/env python3
"""kelvane-sum as a process: outputs and exit codes of every mode, the sums
files that coreutils and rhash write, names that need care, each failure.

  kelvane_sum_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
from folder_oracle import feed_order  # noqa: E402,F401 (also for the scripts that import this one)

PROGRAM = None
RUNNER = []
# Known before the tests are defined, for their skip conditions.
WINDOWS = len(sys.argv) > 1 and sys.argv[1].endswith(".exe")

ALGORITHMS = ["md5", "sha1", "sha256", "sha384", "sha512", "ripemd160", "crc32"]
TAGS = {"md5": "MD5", "sha1": "SHA1", "sha256": "SHA256", "sha384": "SHA384",
        "sha512": "SHA512", "ripemd160": "RMD160", "crc32": "CRC32"}


def digest_of(algorithm, data):
    if algorithm == "crc32":
        return "%08x" % zlib.crc32(data)
    return hashlib.new(algorithm, data).hexdigest()


# The language variables that gettext reads, of which the tests set their own.
LANGUAGE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
# English texts and UTF-8, whatever the locale that the tests run in.
ENGLISH = {"LANG": "C.UTF-8"}


def environment(language):
    """The test's environment with only the language variables of language."""
    chosen = {name: value for name, value in os.environ.items()
              if name not in LANGUAGE_VARIABLES}
    chosen.update(language)
    return chosen


def run(*arguments, stdin=b"", cwd=None, timeout=120, language=ENGLISH):
    done = subprocess.run(RUNNER + [PROGRAM] + list(arguments), input=stdin, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                          env=environment(language))
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape"), \
        done.stderr.decode("utf-8", "surrogateescape")


def tool(*command, cwd):
    return subprocess.run(list(command), cwd=cwd, stdout=subprocess.PIPE,
                          check=True).stdout.decode("utf-8", "surrogateescape")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def folder_digest(algorithm, path, recursive):
    data = b"".join(read(f) for f in feed_order(path, recursive))
    return digest_of(algorithm, data)


def write(root, name, data):
    full = os.path.join(root, name)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data)


class Tree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kelvane-sum-")
        self.addCleanup(shutil.rmtree, self.root)

    def skip_part(self, part, reason):
        """Reports a part of the test that cannot run here as a skip of its own."""
        with self.subTest(part):
            self.skipTest(reason)

    def skip_names_windows_lacks(self, characters):
        if WINDOWS:
            self.skip_part("names with " + characters, "no Windows file name holds one")


class Files(Tree):
    def setUp(self):
        super().setUp()
        self.names = ["a b", "n\u00e9 \u4e2d", "empty", "big"]
        if not WINDOWS:  # names Windows cannot hold
            self.names += ["back\\slash", "line\nfeed", "cr\rname"]
        for i, name in enumerate(self.names):
            data = b"" if name == "empty" else (b"%d" % i) * (300000 if name == "big" else 7)
            write(self.root, name, data)

    def test_lines_equal_coreutils(self):
        self.skip_names_windows_lacks("a backslash, a line feed or a carriage return")
        for algorithm, command in [("md5", "md5sum"), ("sha1", "sha1sum"),
                                   ("sha256", "sha256sum"), ("sha512", "sha512sum")]:
            for tag in ([], ["--tag"]):
                expected = tool(command, *tag, *self.names, cwd=self.root)
                code, out, err = run("-a", algorithm, *tag, *self.names, cwd=self.root)
                self.assertEqual((code, out, err), (0, expected, ""), (algorithm, tag))

    def test_tags_and_several_at_once(self):
        code, out, _ = run("-a", ",".join(ALGORITHMS), "a b", "empty", cwd=self.root)
        self.assertEqual(code, 0)
        expected = ""
        for name in ["a b", "empty"]:
            data = read(os.path.join(self.root, name))
            for algorithm in ALGORITHMS:
                expected += "%s (%s) = %s\n" % (TAGS[algorithm], name, digest_of(algorithm, data))
        self.assertEqual(out, expected)
        rhash = tool("rhash", "--bsd", "--crc32", "a b", cwd=self.root)
        self.assertEqual(run("-a", "crc-32", "--tag", "a b", cwd=self.root)[1], rhash)

    def test_standard_input(self):
        for arguments in ([], ["-"]):
            code, out, _ = run(*arguments, stdin=b"abc")
            self.assertEqual((code, out), (0, digest_of("sha256", b"abc") + "  -\n"))

    def test_parallel_output_keeps_argument_order(self):
        names = ["big", "empty", "a b", "big", "missing", "empty"]
        code, out, err = run("-j", "4", *names, cwd=self.root)
        self.assertEqual(code, 2)
        expected = tool("sha256sum", "big", "empty", "a b", "big", cwd=self.root) + \
            tool("sha256sum", "empty", cwd=self.root)
        self.assertEqual(out, expected)
        self.assertIn("missing", err)
        for readers in ("1", "3"):
            self.assertEqual(run("-j", "4", "--readers", readers, *names, cwd=self.root)[:2],
                             (2, expected), readers)

    @unittest.skipIf(WINDOWS, "Wine's server blocks every Wine process in opening a FIFO")
    def test_fifo_named_on_the_command_line_is_read_to_its_end(self):
        fifo = os.path.join(self.root, "fifo")
        os.mkfifo(fifo)
        writer = threading.Thread(target=lambda: open(fifo, "wb").write(b"x" * 100000))
        writer.start()
        code, out, _ = run(fifo, timeout=30)
        writer.join()
        self.assertEqual((code, out), (0, digest_of("sha256", b"x" * 100000) + "  " + fifo + "\n"))


class Strings(unittest.TestCase):
    def test_each_algorithm(self):
        text = "Kelvane \u00e8 qui"
        for algorithm in ALGORITHMS:
            code, out, _ = run("-a", algorithm, "--string", text)
            self.assertEqual((code, out),
                             (0, digest_of(algorithm, text.encode()) + "  (string)\n"), algorithm)

    def test_compare(self):
        good = digest_of("md5", b"abc")
        cases = [(good, 0, "OK\n"), (good.upper(), 0, "OK\n"), ("0" * 32, 1, "FAILED\n"),
                 (good[:-1], 1, "FAILED\n")]
        for given, code, out in cases:
            self.assertEqual(run("-a", "md5", "--string", "abc", "--compare", given)[:2],
                             (code, out), given)


class Usage(unittest.TestCase):
    def test_exit_codes(self):
        cases = [
            (["--help"], 0), (["--version"], 0), (["--bogus"], 2), (["-a", "blake2b", "x"], 2),
            (["--quiet", "x"], 2), (["--string", "a", "file"], 2), (["--recursive"], 2),
            (["-r", "-c", "sums"], 2), (["-r", "--string", "a"], 2),
            (["-r", "--compare", "00", "."], 2),
            (["--string", "a", "--directory", "."], 2), (["-j", "0", "x"], 2),
            (["--compare", "00", "a", "b"], 2), (["-a", "md5,sha1", "--string", "a",
                                                  "--compare", "00"], 2),
        ]
        for arguments, code in cases:
            self.assertEqual(run(*arguments)[0], code, arguments)

    def test_help_and_version(self):
        _, out, _ = run("--help")
        for text in ["--check", "--directory", "Exit status", "BLAKE2", "RIPEMD-160",
                     "-r DIR", "--unlisted DIR", "--readers=N"]:
            self.assertIn(text, out)
        self.assertEqual(run("--version")[1], "kelvane-sum 2.1.0\n")


class Folders(Tree):
    def setUp(self):
        super().setUp()
        files = {"d/a.txt": b"A", "d/z.txt": b"Z", "d/B.txt": b"b", "d/A.txt": b"a",
                 "d/sub/x.bin": b"x", "d/sub/y.bin": b"y", "d/sub/deeper/e": b"",
                 "d/.hidden": b"h", "d/n\u00e9": b"e", "d/9.txt": b"9", "d/10.txt": b"10",
                 "d/sub/ab": b"ab", "d/sub/a": b"a1"}
        for name, data in files.items():
            write(self.root, name, data)
        os.makedirs(os.path.join(self.root, "d/empty"))
        os.makedirs(os.path.join(self.root, "other"))
        write(self.root, "other/o", b"o")
        os.symlink("..", os.path.join(self.root, "d/sub/up"))
        os.symlink(".", os.path.join(self.root, "d/sub/self"))
        os.symlink("../other", os.path.join(self.root, "d/side"))

    def test_digests_in_each_algorithm(self):
        for recursive in (False, True):
            option = ["--recursive"] if recursive else []
            code, out, err = run("-a", ",".join(ALGORITHMS), "--directory", "d", *option,
                                 cwd=self.root)
            suffix = "-TREE" if recursive else "-DIR"
            expected = "".join("%s%s (d) = %s\n" % (TAGS[a], suffix,
                                                    folder_digest(a, os.path.join(self.root, "d"),
                                                                  recursive))
                               for a in ALGORITHMS)
            self.assertEqual((code, out, err), (0, expected, ""), recursive)

    def test_trailing_separator_and_empty_folder(self):
        expected = folder_digest("sha256", os.path.join(self.root, "d"), True)
        # On Windows a backslash that separates names is written as /, as in every line.
        cases = [("d/", "SHA256-TREE (d/)")] + \
            ([("d\\", "SHA256-TREE (d/)")] if WINDOWS else [])
        for path, start in cases:
            self.assertEqual(run("--directory", path, "-r", cwd=self.root)[1],
                             "%s = %s\n" % (start, expected))
        self.assertEqual(run("--directory", "d/empty", cwd=self.root)[1],
                         "SHA256-DIR (d/empty) = %s\n" % digest_of("sha256", b""))

    def test_failures(self):
        # A missing start is reported as a missing file is, in the system's words.
        cases = [("d/a.txt", "not a directory"),
                 ("missing", "missing: " + ("" if WINDOWS else "No such file or directory"))]
        if WINDOWS:
            self.skip_part("a dangling link",
                           "Wine leaves a dangling link out of the listing; Windows lists it")
            self.skip_part("a FIFO", "Wine's server blocks every Wine process in opening a FIFO")
        else:
            os.symlink("nowhere", os.path.join(self.root, "other/dangling"))
            cases.append(("other", "other/dangling: a link that leads nowhere"))
            os.mkdir(os.path.join(self.root, "pipe"))
            os.mkfifo(os.path.join(self.root, "pipe/fifo"))
            cases.append(("pipe", "not a regular file"))
        for path, message in cases:
            code, out, err = run("--directory", path, cwd=self.root, timeout=30)
            self.assertEqual((code, out), (2, ""), path)
            self.assertIn(message, err, path)


class Check(Tree):
    def setUp(self):
        super().setUp()
        self.names = ["a b", "n\u00e9", "empty", "sub/in"]
        if not WINDOWS:
            self.names += ["back\\slash", "line\nfeed"]
        for i, name in enumerate(self.names):
            write(self.root, name, b"" if name == "empty" else b"content %d" % i)

    def sums(self, name, *command, names=None):
        text = tool(*command, *(names or self.names), cwd=self.root)
        write(self.root, name, text.encode("utf-8", "surrogateescape"))
        return name

    def made_by_tools(self):
        plain = [n for n in self.names if "\\" not in n and "\n" not in n]
        return [
            self.sums("sha256.txt", "sha256sum"),
            self.sums("sha1-binary.txt", "sha1sum", "-b"),
            self.sums("md5-tag.txt", "md5sum", "--tag"),
            self.sums("sha384-tag.txt", "sha384sum", "--tag"),
            self.sums("sha512.txt", "sha512sum"),
            self.sums("rhash-sha256.txt", "rhash", "--sha256", names=plain),
            self.sums("rhash-sha1-bsd.txt", "rhash", "--sha1", "--bsd", names=plain),
            self.sums("rhash-rmd160.txt", "rhash", "--ripemd160", names=plain),
            self.sums("rhash-rmd160-bsd.txt", "rhash", "--ripemd160", "--bsd", names=plain),
            self.sums("rhash-crc32.txt", "rhash", "--crc32", names=plain),
            self.sums("rhash-crc32-bsd.txt", "rhash", "--crc32", "--bsd", names=plain),
        ]

    def test_every_format_verifies(self):
        self.skip_names_windows_lacks("a backslash or a line feed")
        for sums in self.made_by_tools():
            code, out, err = run("--check", sums, cwd=self.root)
            self.assertEqual((code, err), (0, ""), sums)
            self.assertEqual(out.count(": OK\n"), out.count("\n"), sums)

    def test_output_equals_coreutils(self):
        self.skip_names_windows_lacks("a backslash or a line feed")
        sums = self.sums("sha256.txt", "sha256sum")
        self.assertEqual(run("-c", sums, cwd=self.root)[1],
                         tool("sha256sum", "-c", sums, cwd=self.root))

    def test_own_sums_and_folders(self):
        self.skip_names_windows_lacks("a backslash or a line feed")
        code, out, _ = run("-a", "md5,rmd160", *self.names, cwd=self.root)
        write(self.root, "own.txt", out.encode("utf-8", "surrogateescape"))
        folders = run("--directory", "sub", cwd=self.root)[1] + \
            run("--directory", ".", "-r", "-a", "sha1", cwd=self.root)[1]
        write(self.root, "folders.txt", folders.encode())
        code, out, err = run("-c", "own.txt", cwd=self.root)
        self.assertEqual((code, out.count(": OK\n"), err), (0, 2 * len(self.names), ""))
        # The tree's own digest includes folders.txt: it no longer matches.
        code, out, _ = run("-c", "folders.txt", cwd=self.root)
        self.assertEqual((code, out), (1, "sub: OK\n.: FAILED\n"))

    def test_forty_digits_are_sha1_or_ripemd160(self):
        sha1 = self.sums("sha1.txt", "sha1sum", names=["a b"])
        rmd = self.sums("rmd.txt", "rhash", "--ripemd160", names=["a b"])
        for sums in (sha1, rmd):
            self.assertEqual(run("-c", sums, cwd=self.root)[:2], (0, "a b: OK\n"), sums)
        self.assertEqual(run("-c", "-a", "sha1", rmd, cwd=self.root)[:2], (1, "a b: FAILED\n"))

    def test_failures_and_options(self):
        good = digest_of("sha256", b"content 0")
        lines = "%s  a b\nnot a line\n%s  a b\n%s  missing\n" % (good, "0" * 64, "1" * 64)
        write(self.root, "mixed.txt", lines.encode())
        write(self.root, "missing.txt", ("%s  missing\n" % good).encode())
        write(self.root, "bad-only.txt", ("%s  a b\n" % ("0" * 64)).encode())
        write(self.root, "malformed.txt", ("%s  a b\nnot a line\n" % good).encode())
        mixed_out = "a b: OK\na b: FAILED\nmissing: FAILED open or read\n"
        cases = [
            (["mixed.txt"], 2, mixed_out,
             ["1 line is improperly formatted", "1 listed file could not be read",
              "1 computed checksum did NOT match"]),
            (["--quiet", "mixed.txt"], 2, "a b: FAILED\nmissing: FAILED open or read\n", []),
            (["--status", "mixed.txt"], 2, "", []),
            (["--ignore-missing", "mixed.txt"], 1, "a b: OK\na b: FAILED\n",
             ["1 computed checksum did NOT match"]),
            (["--ignore-missing", "missing.txt"], 1, "", ["missing.txt: no file was verified"]),
            (["bad-only.txt"], 1, "a b: FAILED\n", ["1 computed checksum did NOT match"]),
            (["malformed.txt"], 0, "a b: OK\n", ["1 line is improperly formatted"]),
            (["--strict", "malformed.txt"], 1, "a b: OK\n", []),
            (["not-there.txt"], 2, "", ["not-there.txt"]),
            (["a b"], 1, "", ["no properly formatted checksum lines found"]),
            (["malformed.txt", "bad-only.txt"], 1, "a b: OK\na b: FAILED\n", []),
        ]
        for arguments, code, out, messages in cases:
            got = run("-c", *arguments, cwd=self.root)
            self.assertEqual(got[:2], (code, out), arguments)
            for message in messages:
                self.assertIn(message, got[2], arguments)
            if "--status" in arguments:
                self.assertNotIn("WARNING", got[2])

    def test_sums_from_standard_input(self):
        sums = tool("md5sum", "a b", cwd=self.root).encode()
        self.assertEqual(run("-c", stdin=sums, cwd=self.root)[:2], (0, "a b: OK\n"))
        self.assertEqual(run("-c", "-", stdin=sums, cwd=self.root)[:2], (0, "a b: OK\n"))


DOCUMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                        "folder-digest.md")


def documented_vectors():
    """Each vector of the folder digest's definition: (name, lines)."""
    vectors, lines, name = [], None, None
    for line in read(DOCUMENT).decode().splitlines():
        if line.startswith("```vector "):
            name, lines = line.split()[1], []
        elif line == "```" and lines is not None:
            vectors.append((name, lines))
            lines = None
        elif lines is not None:
            lines.append(line)
    return vectors


class DocumentedVectors(Tree):
    def build(self, lines):
        start, digests, links = ".", {}, []
        for line in lines:
            kind, rest = line.split(" ", 1)
            if kind == "file":
                path, content = rest.split(" = ", 1)
                write(self.root, path, content.strip('"').encode())
            elif kind == "dir":
                os.makedirs(os.path.join(self.root, rest), exist_ok=True)
            elif kind == "link":
                links.append(rest.split(" -> "))
            elif kind == "start":
                start = rest
            else:
                digests[kind] = rest
        for path, target in links:
            os.symlink(target, os.path.join(self.root, path))
        return start, digests

    def test_every_vector(self):
        vectors = documented_vectors()
        self.assertGreaterEqual(len(vectors), 4)
        for name, lines in vectors:
            with self.subTest(name):
                self.setUp()
                start, digests = self.build(lines)
                for option, scope in (([], "-DIR"), (["-r"], "-TREE")):
                    fed = b"".join(read(f) for f in feed_order(os.path.join(self.root, start),
                                                               scope == "-TREE"))
                    self.assertEqual('"%s"' % fed.decode(), digests["fed" + scope])
                    code, out, err = run("-a", ",".join(ALGORITHMS), "--directory", start,
                                         *option, cwd=self.root)
                    expected = "".join("%s%s (%s) = %s\n" % (TAGS[a], scope, start,
                                                              digests[TAGS[a] + scope])
                                       for a in ALGORITHMS)
                    self.assertEqual((code, out, err), (0, expected, ""), scope)


def main():
    global PROGRAM, RUNNER
    PROGRAM = os.path.abspath(sys.argv[1])
    arguments = sys.argv[2:]
    if arguments[:1] == ["--runner"]:
        RUNNER = [os.path.abspath(arguments[1])] + arguments[2:]
        arguments = []
    unittest.main(argv=[sys.argv[0], "-v"] + arguments)


if __name__ == "__main__":
    main()
