#!/usr/bin/env python3
"""kelvane-sum --check as a process: the lines that other tools write, read as
they arrive, and the verdicts and exit codes that each case gives.

  check_formats_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import os
import queue
import subprocess
import sys
import threading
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
                self.assertEqual(lines.get(timeout=60), ("%s: OK\n" % name).encode())
        finally:
            process.stdin.close()
            self.assertEqual(process.wait(timeout=60), 0)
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
            done = subprocess.run(["/usr/bin/time", "-f", "%M", base.PROGRAM, "-c", sums],
                                  cwd=self.root, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=120)
            self.assertEqual((done.returncode, done.stdout), (0, b"a: OK\n"), sums)
            figures[sums] = int(done.stderr.split()[-1]) * 1024  # the peak resident set, KiB
        grown = figures["long.sums"] - figures["short.sums"]
        self.assertLess(grown, 2 * length, figures)


def main():
    base.PROGRAM = os.path.abspath(sys.argv[1])
    arguments = sys.argv[2:]
    if arguments[:1] == ["--runner"]:
        base.RUNNER = [os.path.abspath(arguments[1])] + arguments[2:]
        arguments = []
    unittest.main(argv=[sys.argv[0], "-v"] + arguments)


if __name__ == "__main__":
    main()
