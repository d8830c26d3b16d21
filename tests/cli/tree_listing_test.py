#!/usr/bin/env python3
"""kelvane-sum -r as a process: every file of seeded trees listed once, in the
folder digest's order, with the digests that this test computes with hashlib;
the listing checked again by kelvane-sum and sha256sum after the tree changed.

  tree_listing_test.py PROGRAM [--runner COMMAND...]

Under Wine (PROGRAM ends in .exe), KELVANE_NATIVE_SUM names the Linux build:
each build then checks a listing that the other made. KELVANE_TREE_SEEDS
sets the number of seeded trees (3 unless told).
"""
import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
import kelvane_sum_test as common  # noqa: E402
import output_test  # noqa: E402
from folder_oracle import LIMITS, feed_order  # noqa: E402
from kelvane_sum_test import ALGORITHMS, TAGS, WINDOWS, digest_of, read, run, write  # noqa: E402

NATIVE = os.environ.get("KELVANE_NATIVE_SUM")
SEEDS = int(os.environ.get("KELVANE_TREE_SEEDS", "3"))
# Sizes on both sides of the limits that reading and hashing turn on.
SIZES = [0, 1, 4095, 4096, 4097, (128 << 10) - 1, 128 << 10, (128 << 10) + 1, (1 << 20) - 1,
         1 << 20, (1 << 20) + 1, 3 << 20]
# Letters that both systems hold in a name: a name may end in a blank or a
# dot, which Windows' path parsing would drop where a path is made full.
LETTERS = "abcXYZ019 ._-\u00e9\u00fc\u4e2d\u00c5"


def random_name(rng):
    name = "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 8)))
    return name if name.strip(" .") else "n" + name


def seeded_tree(root, seed):
    """A nested tree of files of mixed sizes; returns its relative file paths."""
    rng = random.Random(seed)
    folders, files = [""], []
    for _ in range(rng.randint(3, 6)):
        folder = os.path.join(rng.choice(folders), random_name(rng))
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        folders.append(folder)
    for _ in range(rng.randint(25, 40)):
        name = os.path.join(rng.choice(folders), random_name(rng))
        if os.path.exists(os.path.join(root, name)):
            continue
        size = rng.choice(SIZES) if rng.random() < 0.3 else rng.randint(0, 9000)
        write(root, name, rng.randbytes(size))
        files.append(name)
    if not WINDOWS:  # names that Windows cannot hold, written escaped
        for name in ("back\\slash", "line\nfeed %d" % seed):
            name = os.path.join(rng.choice(folders), name)
            write(root, name, b"escaped")
            files.append(name)
    return files


def listed(top, start, name=None):
    """The files of start in walk order, as (name listed, bytes)."""
    shown = start if name is None else name
    base = os.fsencode(os.path.join(top, start))
    for path in feed_order(base, True):
        below = os.path.relpath(path, base).decode("utf-8", "surrogateescape")
        yield shown.rstrip("/") + "/" + below.replace(os.sep, "/"), read(path)


def escaped(name):
    """As sha256sum writes a name: a backslash, a line feed or a carriage
    return escaped, and the line then starts with a backslash."""
    if not any(c in name for c in "\\\n\r"):
        return "", name
    return "\\", name.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def expected_lines(entries, algorithms=("sha256",), tag=False):
    lines = ""
    for name, data in entries:
        start, shown = escaped(name)
        for algorithm in algorithms:
            hex = digest_of(algorithm, data)
            if tag or len(algorithms) > 1:
                lines += "%s%s (%s) = %s\n" % (start, TAGS[algorithm], shown, hex)
            else:
                lines += "%s%s  %s\n" % (start, hex, shown)
    return lines


def verdicts(out):
    """The lines of a check that are not OK."""
    return sorted(line for line in out.splitlines() if not line.endswith(": OK"))


class Tree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kelvane-tree-")
        self.addCleanup(shutil.rmtree, self.root)

    def listing(self, *arguments):
        code, out, err = run(*arguments, cwd=self.root)
        self.assertEqual((code, err), (0, ""), arguments)
        return out

    def save(self, name, text):
        """A listing written beside the tree, never into it."""
        write(self.root, name, text.encode("utf-8", "surrogateescape"))
        return name


class SeededTrees(Tree):
    def test_every_file_once_in_walk_order(self):
        for seed in range(SEEDS):
            with self.subTest(seed=seed):
                start = "t%d" % seed
                seeded_tree(os.path.join(self.root, start), seed)
                entries = list(listed(self.root, start))
                self.assertEqual(len(entries), len(set(n for n, _ in entries)))
                expected = expected_lines(entries)
                self.assertEqual(self.listing("-r", start), expected)
                self.assertEqual(self.listing("-r", "-j", "1", start + "/"), expected)
                # -z: each line ends with NUL, names as they are.
                self.assertEqual(self.listing("-r", "-z", start),
                                 "".join("%s  %s\0" % (digest_of("sha256", data), name)
                                         for name, data in entries))

    def test_the_listing_checks_and_names_what_changed(self):
        files = seeded_tree(os.path.join(self.root, "t"), 100)
        sums = self.save("t.sums", self.listing("-r", "t"))
        code, out, err = run("-c", sums, cwd=self.root)
        self.assertEqual((code, err, verdicts(out)), (0, "", []))
        self.assertEqual(out.count(": OK\n"), len(files))
        done = subprocess.run(["sha256sum", "-c", "--quiet", sums], cwd=self.root)
        self.assertEqual(done.returncode, 0)

        changed, removed = sorted(f for f in files if "\\" not in f and "\n" not in f)[:2]
        with open(os.path.join(self.root, "t", changed), "ab") as f:
            f.write(b"!")
        os.remove(os.path.join(self.root, "t", removed))
        write(self.root, "t/added \u00e9", b"new")
        code, out, _ = run("-c", sums, cwd=self.root)
        shown = lambda name: "t/" + name.replace(os.sep, "/")
        failed = [shown(changed) + ": FAILED", shown(removed) + ": FAILED open or read"]
        self.assertEqual((code, verdicts(out)), (2, sorted(failed)))
        # Names compared as -r joins them: a leading ./ and doubled separators left out.
        for folder, new in (("t", "t/added \u00e9"), ("./t//", "./t//added \u00e9")):
            code, out, err = run("-c", "--unlisted", folder, sums, cwd=self.root)
            self.assertEqual((code, verdicts(out)), (2, sorted(failed + [new + ": NEW"])), folder)
            self.assertIn("WARNING: 1 file is not listed", err)

    @unittest.skipIf(WINDOWS, "Wine makes no name with an unpaired surrogate: cli_test's "
                              "SurrogateNames lists them through the listing's seam")
    def test_a_surrogate_in_its_three_bytes_is_escaped_and_checks(self):
        # The bytes that the walk gives a Windows name's unpaired U+D800, beside
        # U+FFFD in its place: ordered by their bytes, each read once.
        files = {b"a\xed\xa0\x80": b"lone surrogate", "a\ufffd".encode(): b"replacement character"}
        for name, data in files.items():
            write(os.fsencode(self.root), os.path.join(b"s", name), data)
        expected = "%s  s/a\ufffd\n\\%s  s/a\\uD800\n" % (
            digest_of("sha256", b"replacement character"), digest_of("sha256", b"lone surrogate"))
        sums = self.save("s.sums", self.listing("-r", "s"))
        self.assertEqual(read(os.path.join(self.root, sums)).decode("utf-8"), expected)
        code, out, err = run("-c", sums, cwd=self.root)
        self.assertEqual((code, err, verdicts(out), out.count(": OK\n")), (0, "", [], 2))

    def test_unlisted_leaves_out_the_sums_files_and_reads_names_as_listed(self):
        seeded_tree(os.path.join(self.root, "t"), 101)
        inside = self.save("t/inside.sums", self.listing("-r", "./t"))
        outside = self.save("outside.sums", self.listing("-r", "t", "--tag", "-a", "md5"))
        for sums in ([inside], [outside, inside]):
            code, out, err = run("-c", "--unlisted", "t", *sums, cwd=self.root)
            self.assertEqual((code, verdicts(out), err), (0, [], ""), sums)
        write(self.root, "t/Inside.sums", b"letter case counts")
        code, out, _ = run("-c", "--unlisted", "t", "--quiet", inside, cwd=self.root)
        self.assertEqual((code, out), (1, "t/Inside.sums: NEW\n"))
        self.assertEqual(run("-c", "--unlisted", "t", "--status", inside, cwd=self.root)[:2],
                         (1, ""))
        # A folder digest's line lists the files that it digests.
        folder = self.save("folder.sums", run("--directory", "t", "-r", cwd=self.root)[1])
        self.assertEqual(run("-c", "--unlisted", "t", folder, cwd=self.root)[:2], (0, "t: OK\n"))

    def test_every_mode_agrees_with_the_oracle_over_many_batches(self):
        # Batches full by their count of files, by their bytes and cut by the
        # walk's end: -r, the folder digest, --check of the listing (its
        # verdicts in the listing's order) and --check --unlisted all agree.
        rng = random.Random(400)
        files = 3 * LIMITS["FilesPerBatch"] + 17
        batch = LIMITS["ListedBytesPerBatch"]
        for i in range(files):
            size = rng.choice([batch - 1, batch, batch + 1]) if i % 50 == 7 else rng.randint(0, 3000)
            write(self.root, "t/d%d/%s%d" % (i % 5, random_name(rng), i), rng.randbytes(size))
        entries = list(listed(self.root, "t"))
        self.assertEqual(len(entries), files)
        listing = expected_lines(entries)
        self.assertEqual(self.listing("-r", "t"), listing)
        tree = digest_of("sha256", b"".join(data for _, data in entries))
        self.assertEqual(self.listing("--directory", "t", "-r"), "SHA256-TREE (t) = %s\n" % tree)
        # A folder line among the file lines has its verdict in its place.
        lines = listing.splitlines(keepends=True)
        half = len(lines) // 2
        sums = self.save("t.sums", "".join(lines[:half]) + "SHA256-TREE (t) = %s\n" % tree +
                         "".join(lines[half:]))
        names = [name for name, _ in entries]
        verdicts = "".join("%s: OK\n" % name for name in names[:half] + ["t"] + names[half:])
        self.assertEqual(run("-c", sums, cwd=self.root), (0, verdicts, ""))
        self.assertEqual(run("-c", "--unlisted", "t", sums, cwd=self.root), (0, verdicts, ""))

    @unittest.skipUnless(WINDOWS, "run with the Windows build, beside the Linux one")
    def test_a_listing_made_on_one_system_checks_on_the_other(self):
        if not NATIVE or not os.path.exists(NATIVE):
            self.skipTest("no Linux build at %s: build the native preset first" % NATIVE)
        files = seeded_tree(os.path.join(self.root, "t"), 300)
        sums = self.save("t.sums", self.listing("-r", "-a", "md5,sha256,crc32", "t"))
        done = subprocess.run([NATIVE, "-c", sums], cwd=self.root, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.count(b": OK\n"), 3 * len(files))
        made = subprocess.run([NATIVE, "-r", "--tag", "-a", "sha1,rmd160", "t"], cwd=self.root,
                              stdout=subprocess.PIPE, check=True, timeout=60).stdout
        linux = self.save("linux.sums", made.decode("utf-8", "surrogateescape"))
        code, out, err = run("-c", linux, cwd=self.root)
        self.assertEqual((code, err, verdicts(out)), (0, "", []))
        self.assertEqual(out.count(": OK\n"), 2 * len(files))

    def test_several_algorithms_tagged_each_equal_to_its_single_run(self):
        seeded_tree(os.path.join(self.root, "t"), 200)
        write(self.root, "t/large", random.Random(1).randbytes((5 << 20) + 3))
        entries = list(listed(self.root, "t"))
        together = self.listing("-r", "--tag", "-a", ",".join(ALGORITHMS), "t")
        self.assertEqual(together, expected_lines(entries, ALGORITHMS, tag=True))
        for algorithm in ALGORITHMS:
            single = self.listing("-r", "--tag", "-a", algorithm, "t")
            self.assertEqual(single, "".join(line + "\n" for line in together.splitlines()
                                             if line.lstrip("\\").startswith(TAGS[algorithm] + " (")),
                             algorithm)


class Operands(Tree):
    def setUp(self):
        super().setUp()
        write(self.root, "t/z", b"z")
        write(self.root, "t/sub/m", b"m")
        write(self.root, "t/a b", b"ab")
        write(self.root, "outside", b"outside")
        write(self.root, "f", b"file")

    def test_files_and_folders_mixed_in_argument_order(self):
        entries = [("f", b"file")] + list(listed(self.root, "t")) + \
            [("outside", b"outside")] + list(listed(self.root, "./t/sub", "./t/sub"))
        self.assertEqual(self.listing("-r", "f", "t", "outside", "./t/sub"),
                         expected_lines(entries))

    def test_a_link_cycle_lists_nothing_and_a_link_to_a_file_lists_its_bytes(self):
        os.symlink("..", os.path.join(self.root, "t/sub/up"))
        os.symlink("../outside", os.path.join(self.root, "t/link"))
        out = self.listing("-r", "t")
        self.assertEqual(out, expected_lines([("t/z", b"z"), ("t/sub/m", b"m"),
                                              ("t/link", b"outside"), ("t/a b", b"ab")]))
        folder = run("--directory", "t", "-r", cwd=self.root)[1]
        self.assertEqual(folder, "SHA256-TREE (t) = %s\n" % digest_of("sha256", b"zmoutsideab"))

    def test_what_cannot_be_read_is_reported_in_place_and_the_listing_goes_on(self):
        failing = ["missing"]
        if not WINDOWS:  # Wine leaves a dangling link out of the listing; no FIFO under Wine
            os.symlink("nowhere", os.path.join(self.root, "t/sub/dangling"))
            os.mkfifo(os.path.join(self.root, "t/fifo"))
            failing += ["t/sub/dangling", "t/fifo"]
        code, out, err = run("-r", "t", "missing", "f", cwd=self.root, timeout=30)
        self.assertEqual(code, 2)
        self.assertEqual(out, expected_lines([("t/z", b"z"), ("t/sub/m", b"m"), ("t/a b", b"ab"),
                                              ("f", b"file")]))
        for name in failing:
            self.assertIn("kelvane-sum: %s: " % name, err)

    def test_a_failure_deep_in_the_tree_is_named_as_its_line(self):
        os.makedirs(os.path.join(self.root, "t/sub/deeper"))
        os.symlink("/dev/null", os.path.join(self.root, "t/sub/deeper/null"))
        # Typed as each system's users type them; written with / on both.
        typed = [("t\\", "t/"), (".\\t", "./t/")] if WINDOWS else [("./t//", "./t//"),
                                                                     ("t", "t/")]
        for operand, shown in typed:
            code, out, err = run("-r", operand, cwd=self.root)
            self.assertEqual((code, out, err), (2, expected_lines(
                [(shown + "z", b"z"), (shown + "sub/m", b"m"), (shown + "a b", b"ab")]),
                "kelvane-sum: %ssub/deeper/null: not a regular file on a disk, never read\n"
                % shown), operand)

    @unittest.skipUnless(WINDOWS, "backslashes separate names on Windows only")
    def test_names_typed_with_backslashes_are_written_with_slashes(self):
        sha = lambda data: digest_of("sha256", data)
        self.assertEqual(self.listing("-r", ".\\t\\sub", "t\\z"),
                         "%s  ./t/sub/m\n%s  t/z\n" % (sha(b"m"), sha(b"z")))
        self.assertEqual(self.listing("t\\z", "-"), "%s  t/z\n%s  -\n" % (sha(b"z"), sha(b"")))
        self.assertEqual(self.listing("--directory", ".\\t\\sub", "-r"),
                         "SHA256-TREE (./t/sub) = %s\n" % sha(b"m"))
        # Wine's drive Z: is the Linux root.
        absolute = "Z:" + os.path.join(self.root, "t", "sub")
        self.assertEqual(self.listing("-r", absolute.replace("/", "\\")),
                         "%s  %s/m\n" % (sha(b"m"), absolute))
        if NATIVE and os.path.exists(NATIVE):
            sums = self.save("t.sums", self.listing("-r", ".\\t"))
            done = subprocess.run([NATIVE, "-c", sums], cwd=self.root, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=60)
            self.assertEqual((done.returncode, done.stderr, done.stdout.count(b": OK\n")),
                             (0, b"", 3))

    @unittest.skipIf(WINDOWS or os.geteuid() == 0, "an unreadable file needs POSIX modes and no root")
    def test_an_unreadable_file(self):
        os.chmod(os.path.join(self.root, "t/sub/m"), 0)
        code, out, err = run("-r", "t", cwd=self.root)
        self.assertEqual((code, out), (2, expected_lines([("t/z", b"z"), ("t/a b", b"ab")])))
        self.assertIn("t/sub/m: Permission denied", err)


class FolderLines(Tree):
    def setUp(self):
        super().setUp()
        write(self.root, "t/a", b"a")
        write(self.root, "t/sub/b", b"b")

    def test_a_folder_line_lists_its_files_however_its_name_ends(self):
        inside = os.path.join(self.root, "t")
        for typed, cwd, folder in (("t/", self.root, "t"), ("./t/", self.root, "t"),
                                   ("./t//", self.root, "./t"), ("./", inside, "."),
                                   (".", inside, "./")):
            with self.subTest(typed=typed, folder=folder):
                code, line, _ = run("--directory", typed, "-r", cwd=cwd)
                self.assertEqual(code, 0)
                sums = self.save("tree.sums", line)
                # Relative: Windows' parsing of options takes /PATH for one.
                code, out, err = run("-c", "--unlisted", folder,
                                     os.path.relpath(os.path.join(self.root, sums), cwd), cwd=cwd)
                self.assertEqual((code, out, err), (0, typed + ": OK\n", ""))

    def test_a_flat_folder_line_leaves_its_sub_folders_files_new(self):
        sums = self.save("flat.sums", run("--directory", "t", cwd=self.root)[1])
        code, out, err = run("-c", "--unlisted", "t", sums, cwd=self.root)
        self.assertEqual((code, out, err),
                         (1, "t: OK\nt/sub/b: NEW\n", "kelvane-sum: WARNING: 1 file is not listed\n"))

    def test_a_missing_folder_is_not_there_as_a_missing_file_is(self):
        _, _, missing = run("-r", "gone", cwd=self.root)
        sums = self.save("s.sums", run("--directory", "t", cwd=self.root)[1])
        for arguments in (["--directory", "gone"], ["-c", "--unlisted", "gone", sums]):
            code, _, err = run(*arguments, cwd=self.root)
            if WINDOWS:  # its words for a missing file and a missing folder differ
                self.assertRegex(err, "^kelvane-sum: gone: .+\n$", arguments)
                self.assertNotIn("not a directory", err)
            else:
                self.assertEqual(err, missing, arguments)
            self.assertEqual(code, 2)

    @unittest.skipIf(WINDOWS, "Wine leaves a dangling link out of the listing; no FIFO under Wine")
    def test_unlisted_reports_what_the_walk_cannot_read_as_the_listing_does(self):
        os.symlink("nowhere", os.path.join(self.root, "t/sub/dangling"))
        os.mkfifo(os.path.join(self.root, "t/fifo"))
        code, listing, failures = run("-r", "t", cwd=self.root, timeout=30)
        self.assertEqual(code, 2)
        sums = self.save("t.sums", listing)
        code, out, err = run("-c", "--unlisted", "t", sums, cwd=self.root, timeout=30)
        self.assertEqual((code, verdicts(out), err), (2, [], failures))


@unittest.skipIf(WINDOWS, "a POSIX pseudo-terminal is no Windows console")
@unittest.skipUnless(hasattr(os, "openpty"), "a terminal is made with a POSIX pseudo-terminal")
class Progress(Tree):
    def test_shown_on_a_terminal_while_listing_and_the_lines_above_it(self):
        write(self.root, "t/b", b"b")
        write(self.root, "t/a", b"a")
        # Standard input, listed after the tree, holds the listing open.
        terminal = output_test.TerminalRun([common.PROGRAM, "-r", "t", "-"], self.root, True)
        terminal.process.stdin.write(b"x" * 1000)
        terminal.process.stdin.flush()
        appeared = terminal.wait_for(" B/s")
        code, shown = terminal.finish(b"y" * 1000)
        self.assertTrue(appeared, "no progress line: %r" % shown)
        lines = expected_lines([("t/b", b"b"), ("t/a", b"a"), ("-", b"x" * 1000 + b"y" * 1000)])
        self.assertEqual((code, output_test.screen(shown)), (0, lines.splitlines() + [""]))


@unittest.skipIf(WINDOWS, "ulimit -v is a POSIX limit")
@unittest.skipIf(os.environ.get("KELVANE_SANITIZER"),
                 "the sanitizers reserve more address space than the limit allows")
class Exhaustion(Tree):
    """Threads or memory that run out end the work with a message: every
    line before the first file not done is written, none after it."""

    def test_what_was_done_is_written_then_the_failure(self):
        for i in range(80):
            write(self.root, "t/f%02d" % i, bytes(i * 1000))
        full = self.listing("-r", "t")
        write(self.root, "t.sums", full.encode())
        whole = self.listing("-c", "t.sums")
        limit = 60 * 1000 * 1024
        for arguments, complete in ((["-r", "t"], full), (["-c", "t.sums"], whole)):
            done = subprocess.run(
                [common.PROGRAM, "-j", "64"] + arguments, cwd=self.root, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, timeout=60,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
            out, err = done.stdout.decode(), done.stderr.decode()
            self.assertEqual(done.returncode, 2, (arguments, err))
            self.assertIn(err, ["kelvane-sum: cannot start a thread: Resource temporarily "
                                "unavailable\n", "kelvane-sum: out of memory\n"], arguments)
            self.assertLess(len(out), len(complete), arguments)
            self.assertEqual(out, complete[:len(out)], arguments)
            self.assertTrue(out == "" or out.endswith("\n"), arguments)


def main():
    common.PROGRAM = os.path.abspath(sys.argv[1])
    if sys.argv[2:3] == ["--runner"]:
        common.RUNNER = [os.path.abspath(sys.argv[3])] + sys.argv[4:]
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
