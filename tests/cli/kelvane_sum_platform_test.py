#!/usr/bin/env python3
"""kelvane-sum on the platform's files and names: a FIFO named as FILE, a
folder named as FILE, walked names that Windows' path parsing would change,
non-ASCII names in any code page, and paths shown as they were typed.

  kelvane_sum_platform_test.py PROGRAM [--runner COMMAND...]

Run for the Windows build without the manifest's UTF-8 code page too, as it
runs on Windows before version 1903.
"""
import errno
import hashlib
import os
import subprocess
import threading
import time
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import WINDOWS, Tree, digest_of, feed_order, read, run, write

SEPARATOR = "\\" if WINDOWS else "/"


@unittest.skipIf(WINDOWS, "a Windows program never opens a FIFO in a test: Wine's server "
                 "opens it with a blocking open() that stops every Wine process")
class NamedFifo(Tree):
    def hash_late_writer(self, command):
        """Runs command on a FIFO whose writer comes only once the command has it open."""
        fifo = os.path.join(self.root, "f")
        if os.path.exists(fifo):
            os.unlink(fifo)
        os.mkfifo(fifo)
        process = subprocess.Popen(command + ["f"], cwd=self.root, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        writer = None
        # A writer that does not wait gets in once the reader has the FIFO open
        # or waits in open for a writer.
        while writer is None and process.poll() is None and time.monotonic() < deadline:
            try:
                writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != errno.ENXIO:
                    raise
                time.sleep(0.001)
        if writer is not None:
            os.write(writer, b"abc")
            os.close(writer)
        out, err = process.communicate(timeout=30)
        return process.returncode, out.decode(), err.decode()

    def open_when_read(self, fifo, deadline):
        """A writer's end of fifo once a reader has it open; None at the deadline."""
        while time.monotonic() < deadline:
            try:
                return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            except OSError as error:
                if error.errno != errno.ENXIO:
                    raise
                time.sleep(0.001)
        return None

    def test_check_reads_a_later_line_while_an_earlier_one_waits(self):
        # Files are checked on several threads: the second FIFO is opened
        # while the first still waits for its writer; verdicts keep their order.
        for name in ("a", "b"):
            os.mkfifo(os.path.join(self.root, name))
        write(self.root, "s.sums", ("%s  a\n%s  b\n" % (digest_of("sha256", b"A"),
                                                        digest_of("sha256", b"B"))).encode())
        process = subprocess.Popen(base.RUNNER + [base.PROGRAM, "-j", "2", "-c", "s.sums"],
                                   cwd=self.root, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.kill)
        deadline = time.monotonic() + 30
        second = self.open_when_read(os.path.join(self.root, "b"), deadline)
        first = self.open_when_read(os.path.join(self.root, "a"), deadline)
        for writer, data in ((second, b"B"), (first, b"A")):
            if writer is not None:
                os.write(writer, data)
                os.close(writer)
        self.assertIsNotNone(second, "the second line waited for the first")
        out, err = process.communicate(timeout=30)
        self.assertEqual((process.returncode, out, err), (0, b"a: OK\nb: OK\n", b""))

    def test_a_late_writer_is_waited_for(self):
        expected = (0, "%s  f\n" % hashlib.sha256(b"abc").hexdigest(), "")
        self.assertEqual(self.hash_late_writer(["sha256sum"]), expected)
        self.assertEqual(self.hash_late_writer(base.RUNNER + [base.PROGRAM]), expected)


class FolderAsFile(Tree):
    def test_is_a_directory(self):
        os.mkdir(os.path.join(self.root, "d"))
        write(self.root, "x", b"x")
        code, out, err = run("d", "x", cwd=self.root)
        self.assertEqual((code, out, err),
                         (2, "%s  x\n" % hashlib.sha256(b"x").hexdigest(),
                          "kelvane-sum: d: Is a directory\n"))
        if not WINDOWS:
            coreutils = subprocess.run(["sha256sum", "d"], cwd=self.root, stderr=subprocess.PIPE)
            self.assertEqual(coreutils.stderr.decode(), "sha256sum: d: Is a directory\n")


class WalkedNames(Tree):
    def digests(self, start, names):
        for name, content in names:
            write(self.root, os.path.join(start, name), content)
        for option, scope in (([], "-DIR"), (["-r"], "-TREE")):
            fed = b"".join(read(f) for f in feed_order(os.path.join(self.root, start),
                                                       scope == "-TREE"))
            code, out, err = run("--directory", start, *option, cwd=self.root)
            self.assertEqual((code, out, err),
                             (0, "SHA256%s (%s) = %s\n" % (scope, start,
                                                           digest_of("sha256", fed)), ""),
                             scope)

    def test_names_are_taken_literally(self):
        # Made full, "a." would read as "a", "b " would not be found, "sub."
        # could not be listed.
        self.digests("d2", [("a", b"A"), ("a.", b"B"), ("b ", b"C"), ("sub./x", b"X")])

    def test_every_mode_reads_the_names_literally(self):
        # -r and the checks of its listing, line by line and for unlisted
        # files, name each of these as itself: made full, "a." would read as "a".
        for name, content in [("a", b"A"), ("a.", b"B"), ("b ", b"C"), ("sub./x", b"X")]:
            write(self.root, os.path.join("lit", name), content)
        base_path = os.path.join(self.root, "lit")
        expected = "".join(
            "%s  lit/%s\n" % (digest_of("sha256", read(f)),
                              os.path.relpath(f, os.fsencode(base_path)).decode().replace(
                                  os.sep, "/"))
            for f in feed_order(base_path, True))
        listing = run("-r", "lit", cwd=self.root)
        self.assertEqual(listing, (0, expected, ""))
        write(self.root, "lit.sums", expected.encode())
        checked = ["lit/a: OK", "lit/a.: OK", "lit/b : OK", "lit/sub./x: OK"]
        code, out, err = run("-c", "lit.sums", cwd=self.root)
        self.assertEqual((code, sorted(out.splitlines()), err), (0, sorted(checked), ""))
        self.assertEqual(run("-c", "--quiet", "--unlisted", "lit", "lit.sums", cwd=self.root),
                         (0, "", ""))
        write(self.root, "lit/a.", b"changed")
        code, out, _ = run("-c", "--quiet", "lit.sums", cwd=self.root)
        self.assertEqual((code, out), (1, "lit/a.: FAILED\n"))

    def test_non_ascii_names(self):
        self.digests("\u4e2d", [("n\u00e9", b"e-acute "), ("z", b"z "), ("\u4e2d/in", b"cjk ")])
        write(self.root, "n\u00e9", b"named")
        self.assertEqual(run("n\u00e9", cwd=self.root),
                         (0, "%s  n\u00e9\n" % hashlib.sha256(b"named").hexdigest(), ""))

    def test_failures_show_the_path_as_typed(self):
        os.mkdir(os.path.join(self.root, "dev"))
        os.mkdir(os.path.join(self.root, "dev", "sub."))
        os.symlink("/dev/null", os.path.join(self.root, "dev", "sub.", "null"))
        for start in ["dev", "dev/", "./dev"]:
            shown = start + ("" if start.endswith("/") else SEPARATOR) + "sub." + SEPARATOR + \
                "null"
            code, out, err = run("--directory", start, "-r", cwd=self.root)
            self.assertEqual((code, out, err),
                             (2, "", "kelvane-sum: %s: not a regular file on a disk, never read\n"
                              % shown), start)


if __name__ == "__main__":
    base.main()
