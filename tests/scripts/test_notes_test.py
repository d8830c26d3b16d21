"""The summary's parser (scripts/lib/test_notes.py) on real output of each runner.

The fixtures are ctest logs (LastTest.log) of real runs: googletest.log of a
GoogleTest program whose tests pass, fail with and without a seed, skip with a
message of two lines and without one, and one that hangs until its timeout;
unittest.log of the command-line tests, natively and under Wine (skips of
subtests, reasons in either quotes); wine-run.log of wine-run under a session:
a GoogleTest program's skips under Wine, a process that a killed run left
behind, and a run ended by Wine's X error BadWindow with its rerun.
"""

import subprocess
import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(ROOT / "scripts" / "lib"))

import test_notes  # noqa: E402

FIXTURES = HERE / "fixtures"

BAD_WINDOW_RUN = ("cmd /c echo [==========] Running 1 test from 1 test suite.&echo X Error of"
                  " failed request:  BadWindow (invalid Window parameter)&exit 1")


def lines_of(name):
    return (FIXTURES / name).read_text(encoding="utf-8").splitlines()


class RealOutput(unittest.TestCase):
    def test_googletest_seeds_of_failed_and_unended_tests_and_skips(self):
        self.assertEqual(test_notes.notes_of(lines_of("googletest.log")), [
            ("seed", "seeded_test: Seeded.FailsWithItsSeed: KELVANE_SEED=1234"),
            ("skip", "seeded_test: Plain.SkipsWithAReasonOfTwoLines:"
                     " Wine's save dialog says that the path does not exist"),
            ("skip", "seeded_test: Plain.SkipsWithoutAReason: no reason given"),
            ("seed", "seeded_test: Seeds/Param.FailsWithItsSeed/0: KELVANE_SEED=5"),
            ("seed", "seeded_test: Seeds/Param.FailsWithItsSeed/1: KELVANE_SEED=6"),
            ("seed", "seeded_hang: Seeded.HangsWithItsSeed (did not end): KELVANE_SEED=99"),
        ])

    def test_unittest_skips_with_their_reasons(self):
        fifo = "Wine's server blocks every Wine process in opening a FIFO"
        no_name = "no Windows file name holds one"
        self.assertEqual(test_notes.notes_of(lines_of("unittest.log")), [
            ("skip", "tree_listing_test: Operands.test_an_unreadable_file:"
                     " an unreadable file needs POSIX modes and no root"),
            ("skip", "tree_listing_test: SeededTrees.test_a_listing_made_on_one_system_checks_on"
                     "_the_other: run with the Windows build, beside the Linux one"),
            ("skip", "kelvane_sum_platform_test: NamedFifo.test_a_late_writer_is_waited_for:"
                     " a Windows program never opens a FIFO in a test: Wine's server opens it"
                     " with a blocking open() that stops every Wine process"),
            ("skip", "kelvane_sum_test: Check.test_every_format_verifies"
                     f" [names with a backslash or a line feed]: {no_name}"),
            ("skip", "kelvane_sum_test: Check.test_output_equals_coreutils"
                     f" [names with a backslash or a line feed]: {no_name}"),
            ("skip", "kelvane_sum_test: Check.test_own_sums_and_folders"
                     f" [names with a backslash or a line feed]: {no_name}"),
            ("skip", "kelvane_sum_test: Files.test_fifo_named_on_the_command_line_is_read_to_its"
                     f"_end: {fifo}"),
            ("skip", "kelvane_sum_test: Files.test_lines_equal_coreutils [names with a backslash,"
                     f" a line feed or a carriage return]: {no_name}"),
            ("skip", "kelvane_sum_test: Folders.test_failures [a dangling link]:"
                     " Wine leaves a dangling link out of the listing; Windows lists it"),
            ("skip", f"kelvane_sum_test: Folders.test_failures [a FIFO]: {fifo}"),
        ])

    def test_wine_run_notes_and_googletest_under_wine(self):
        self.assertEqual(test_notes.notes_of(lines_of("wine-run.log")), [
            ("skip", "ui_skips: ResultFile.TheReplacedFileKeepsItsAttributes: Wine's ReplaceFileW"
                     " keeps none of the replaced file's attributes"
                     " (ResultFile.AnExistingFileIsReplacedThroughReplaceFile shows the call)"),
            ("skip", "ui_skips: CommandsTest.AFailedSaveIsReportedAndChangesNothing:"
                     " Wine's save dialog says that the path under Z:\\proc does not exist"),
            ("leftover", "after_a_timeout: ending process 18604"
                         " (/home/dev/kelvane/build/mingw/kelvane.exe), left by a run that has ended"),
            ("rerun", f"bad_window: rerun of {BAD_WINDOW_RUN}: the first run failed with exit"
                      " code 1, with Wine's X error BadWindow and no failed test"),
            ("rerun", f"bad_window: the second run of {BAD_WINDOW_RUN} failed with exit code 1"),
        ])

    def test_lines_that_end_in_a_carriage_return_read_the_same(self):
        for name in ("googletest.log", "unittest.log", "wine-run.log"):
            with self.subTest(name):
                lines = lines_of(name)
                self.assertEqual(test_notes.notes_of(line + "\r" for line in lines),
                                 test_notes.notes_of(lines))

    def test_the_command_prints_kind_tab_note_lines(self):
        printed = subprocess.run(
            [sys.executable, ROOT / "scripts" / "lib" / "test_notes.py", FIXTURES / "googletest.log"],
            check=True, capture_output=True, text=True).stdout
        self.assertEqual(printed.splitlines()[:2], [
            "seed\tseeded_test: Seeded.FailsWithItsSeed: KELVANE_SEED=1234",
            "skip\tseeded_test: Plain.SkipsWithAReasonOfTwoLines:"
            " Wine's save dialog says that the path does not exist",
        ])


class WineRunNotes(unittest.TestCase):
    """Every note that wine-run prints from cmake/wine/notes is read back."""

    def printed(self, key, *fields):
        return subprocess.run(
            ["bash", "-c", 'source "$0"; note "$@"', ROOT / "cmake" / "wine" / "notes.sh", key,
             *fields], check=True, capture_output=True, text=True).stdout

    def test_each_listed_note_as_wine_run_prints_it(self):
        cases = [
            (("rerun", "x.exe --gtest_brief=1", "failed with exit code 1"), "rerun",
             "rerun of x.exe --gtest_brief=1: the first run failed with exit code 1,"
             " with Wine's X error BadWindow and no failed test"),
            (("second-run", "x.exe", "passed"), "rerun", "the second run of x.exe passed"),
            (("leftover", "41", "C:\\windows\\system32\\conhost.exe", "a run that has ended"),
             "leftover", "ending process 41 (C:\\windows\\system32\\conhost.exe),"
             " left by a run that has ended"),
        ]
        for fields, kind, what in cases:
            with self.subTest(fields[0]):
                lines = ["1/1 Testing: t", *self.printed(*fields).splitlines(), "<end of output>"]
                self.assertEqual(test_notes.notes_of(lines), [(kind, f"t: {what}")])

    def test_the_notes_that_the_summary_leaves_out(self):
        for key in ("no-test", "server-restarted"):
            with self.subTest(key):
                line = self.printed(key).rstrip("\n")
                self.assertTrue(line.startswith("wine-run: "), line)
                self.assertEqual(test_notes.notes_of(["1/1 Testing: t", line]), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
