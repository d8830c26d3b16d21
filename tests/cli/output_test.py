#!/usr/bin/env python3
"""kelvane-sum's standard output and error as a process: write errors against
coreutils' sha256sum, lines on a terminal as they are written (as sha256sum
writes them) and what a terminal shows while the progress line is up.

  output_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import hashlib
import os
import pty
import subprocess
import sys
import tempfile
import threading
import unittest

PROGRAM = None
# Known before the tests are defined, for their skip conditions.
WINDOWS = len(sys.argv) > 1 and sys.argv[1].endswith(".exe")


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


@unittest.skipIf(WINDOWS, "under Wine the output reaches /dev/full through wine-run's pipe, "
                 "not from the program: cli_test's Win32Console fails its WriteFile instead")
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


def screen(shown):
    """The lines that a terminal shows after shown: a carriage return goes back
    to the start of the line, other characters replace the one under the cursor."""
    lines, column = [""], 0
    for c in shown:
        if c == "\r":
            column = 0
        elif c == "\n":
            lines.append("")
            column = 0
        else:
            line = lines[-1].ljust(column)
            lines[-1] = line[:column] + c + line[column + 1:]
            column += 1
    return [line.rstrip(" ") for line in lines]


class TerminalRun:
    """The program with its standard output (and error, if asked) on a
    pseudo-terminal and its standard input fed by the test."""

    def __init__(self, command, cwd, error_on_terminal):
        self.controller, terminal = pty.openpty()
        self.process = subprocess.Popen(
            command, cwd=cwd, stdin=subprocess.PIPE, stdout=terminal,
            stderr=terminal if error_on_terminal else subprocess.DEVNULL)
        os.close(terminal)
        self.shown = b""
        self.ended = False
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        while True:
            try:
                chunk = os.read(self.controller, 4096)
            except OSError:  # every writer has closed the terminal
                chunk = b""
            with self.changed:
                self.shown += chunk
                self.ended = not chunk
                self.changed.notify_all()
            if not chunk:
                return

    def wait_for(self, text):
        """Waits until the terminal shows text; the limit only stops a hang."""
        with self.changed:
            seen = self.changed.wait_for(lambda: text.encode() in self.shown or self.ended, 60)
            return seen and text.encode() in self.shown

    def finish(self, data=b""):
        """Ends standard input with data; the exit code and all that was shown."""
        self.process.stdin.write(data)
        self.process.stdin.close()
        code = self.process.wait(60)
        self.reader.join(60)
        os.close(self.controller)
        return code, self.shown.decode()


@unittest.skipIf(WINDOWS, "a POSIX pseudo-terminal is no Windows console: cli_test's Console "
                 "tests show the lines and the progress line on a terminal")
@unittest.skipUnless(hasattr(os, "openpty"), "a terminal is made with a POSIX pseudo-terminal")
class Terminal(Tree):
    def test_each_line_appears_when_written(self):
        line = "%s  f" % sha256(b"abc")
        for command in [[PROGRAM, "--no-progress"], ["sha256sum"]]:
            with self.subTest(command[0]):
                run = TerminalRun(command + ["f", "-"], self.root, False)
                appeared = run.wait_for(line + "\r\n")
                code, shown = run.finish()
                self.assertTrue(appeared, "the first line was held back until the end")
                self.assertEqual((code, screen(shown)), (0, [line, "%s  -" % sha256(b""), ""]))

    def test_results_stand_above_the_progress_line(self):
        run = TerminalRun([PROGRAM, "-", "f"], self.root, True)
        run.process.stdin.write(b"x" * 1000)
        run.process.stdin.flush()
        appeared = run.wait_for(" B/s")
        code, shown = run.finish(b"y" * 1000)
        self.assertTrue(appeared, "no progress line: %r" % shown)
        self.assertEqual((code, screen(shown)),
                         (0, ["%s  -" % sha256(b"x" * 1000 + b"y" * 1000),
                              "%s  f" % sha256(b"abc"), ""]))

    def test_check_shows_the_progress_line_under_quiet_too(self):
        # The listed file is standard input, which the test holds open
        # until the line has appeared.
        with open(os.path.join(self.root, "stdin.sums"), "w") as f:
            f.write("%s  /dev/stdin\n" % sha256(b"x" * 2000))
        for quiet, verdicts in [([], ["/dev/stdin: OK", ""]), (["--quiet"], [""])]:
            with self.subTest(quiet=quiet):
                run = TerminalRun([PROGRAM, "-c"] + quiet + ["stdin.sums"], self.root, True)
                run.process.stdin.write(b"x" * 1000)
                run.process.stdin.flush()
                appeared = run.wait_for(" B/s")
                code, shown = run.finish(b"x" * 1000)
                self.assertTrue(appeared, "no progress line: %r" % shown)
                self.assertEqual((code, screen(shown)), (0, verdicts))

    def test_a_stream_of_results_writes_about_what_it_writes_without_progress(self):
        # The progress line stands while standard input is awaited; then the
        # results come one after another, with no line drawn between them.
        names = ["f%04d" % i for i in range(2000)]
        for name in names:
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(name.encode())
        shown = {}
        for progress in [[], ["--no-progress"]]:
            run = TerminalRun([PROGRAM] + progress + ["-"] + names, self.root, True)
            if not progress:
                self.assertTrue(run.wait_for("B/s"), "no progress line")
            code, shown[bool(progress)] = run.finish(b"x")
            self.assertEqual(code, 0)
        with_progress, without = shown[False], shown[True]
        self.assertEqual(screen(with_progress), screen(without))
        self.assertEqual(len(screen(without)), len(names) + 2)
        self.assertLess(len(with_progress) - len(without), len(without) // 100,
                        "%d bytes against %d" % (len(with_progress), len(without)))


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv[1])
    arguments = sys.argv[2:]
    if arguments[:1] == ["--runner"]:
        arguments = []  # no test here runs the Windows build
    unittest.main(argv=[sys.argv[0], "-v"] + arguments)


if __name__ == "__main__":
    main()
