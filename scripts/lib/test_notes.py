#!/usr/bin/env python3
"""The notes in the full output of a ctest run, for the summary of scripts/test.

    test_notes.py LOG

LOG is a ctest run's LastTest.log. Prints one line per note, in the order of
the log: its kind ("skip", "seed", "rerun" or "leftover"), a tab, then
"TEST: WHAT", TEST being ctest's name of the test. Skips are GoogleTest's, with
the message given to GTEST_SKIP, and unittest's; seeds are those of seeded
tests (they print KELVANE_SEED=N) that failed or never ended; reruns and ended
leftovers are the notes of wine-run, whose texts cmake/wine/notes defines.
"""

import re
import sys
from pathlib import Path

WINE_NOTES = Path(__file__).resolve().parents[2] / "cmake" / "wine" / "notes"

CTEST_TEST = re.compile(r"[0-9]+/[0-9]+ Testing: (\S+)")
CTEST_END = "<end of output>"
GTEST_RUN = re.compile(r"\[ RUN      \] (\S+)")
# The verdict of one test, with its time: the list at the program's end has none.
GTEST_OK = re.compile(r"\[       OK \] .*\([0-9]+ ms\)")
GTEST_FAILED = re.compile(r"\[  FAILED  \] (\S+?),? .*\([0-9]+ ms\)")
GTEST_SKIPPED = re.compile(r"\[  SKIPPED \] (\S+) .*\([0-9]+ ms\)")
# GTEST_SKIP's "FILE:LINE: Skipped", then its message up to an empty line.
GTEST_SKIP_REASON = re.compile(r".*: Skipped")
SEED = re.compile(r"KELVANE_SEED=([0-9]+)")
# unittest's verbose line: "test_x (__main__.Class.test_x) ... skipped 'why'".
UNITTEST_SKIPPED = re.compile(r"\s*(.*?) \.\.\. skipped (.*)")


def wine_notes(path=WINE_NOTES):
    """The notes that the summary lists: (kind, pattern of the whole line)."""
    notes = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        _, kind, text = line.split("\t", 2)
        if kind != "-":
            fields = "(.*)".join(re.escape(part) for part in text.split("%s"))
            notes.append((kind, re.compile(fields)))
    return notes


def unquoted(text):
    if len(text) >= 2 and text[0] == text[-1] and text[0] in "'\"":
        return text[1:-1]
    return text


def unittest_name(described):
    """Class.test_x from "test_x (__main__.Class.test_x)", the form of Python 3.11."""
    inside = re.search(r"\(([^)]*)\)", described)
    if inside:
        described = inside.group(1) + described[inside.end():]
    return described.removeprefix("__main__.")


class Notes:
    """Reads a log line by line, keeping what the current test program is doing."""

    def __init__(self, notes=None):
        self.wine = wine_notes() if notes is None else notes
        self.found = []  # (kind, "test: what")
        self.test = ""  # ctest's name of the test whose output this is
        self.end_of_test()

    def note(self, kind, what):
        self.found.append((kind, f"{self.test}: {what}"))

    def end_of_test(self):
        self.running = ""  # the GoogleTest test that has started and not ended
        self.seed = ""  # the seed that it printed
        self.skipping = False  # within GTEST_SKIP's message
        self.reason = ""  # that message

    # A GoogleTest test that printed its seed and never ended was stopped.
    def end_of_program(self):
        if self.running and self.seed:
            self.note("seed", f"{self.running} (did not end): KELVANE_SEED={self.seed}")
        self.end_of_test()

    def read(self, line):
        started = CTEST_TEST.match(line)
        if started:
            self.end_of_program()
            self.test = started.group(1)
            return
        line = line.removesuffix("\r")
        if line == CTEST_END:
            self.end_of_program()
        elif self.read_gtest(line):
            pass
        elif self.skipping and line:
            self.reason = f"{self.reason} {line}" if self.reason else line
        else:
            self.read_other(line)

    def read_gtest(self, line):
        """GoogleTest's lines of a test's start and end; false for any other."""
        if match := GTEST_RUN.match(line):
            self.end_of_test()
            self.running = match.group(1)
        elif GTEST_OK.fullmatch(line):
            self.end_of_test()
        elif match := GTEST_FAILED.fullmatch(line):
            if self.seed:
                self.note("seed", f"{match.group(1)}: KELVANE_SEED={self.seed}")
            self.end_of_test()
        elif match := GTEST_SKIPPED.fullmatch(line):
            self.note("skip", f"{match.group(1)}: {self.reason or 'no reason given'}")
            self.end_of_test()
        elif GTEST_SKIP_REASON.fullmatch(line):
            self.skipping = True
            self.reason = ""
        else:
            return False
        return True

    def read_other(self, line):
        """A seed, unittest's skips and wine-run's notes."""
        if (seed := SEED.search(line)) and self.running:
            self.seed = seed.group(1)
        if skipped := UNITTEST_SKIPPED.fullmatch(line):
            self.note("skip", f"{unittest_name(skipped.group(1))}: {unquoted(skipped.group(2))}")
        for kind, pattern in self.wine:
            if pattern.fullmatch(line):
                self.note(kind, line.removeprefix("wine-run: "))


def notes_of(lines, notes=None):
    reader = Notes(notes)
    for line in lines:
        reader.read(line)
    reader.end_of_program()
    return reader.found


def main(arguments):
    if len(arguments) != 1:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    with open(arguments[0], encoding="utf-8", errors="replace", newline="\n") as log:
        for kind, what in notes_of(line.removesuffix("\n") for line in log):
            print(f"{kind}\t{what}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
