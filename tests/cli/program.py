"""The program under test, as the command-line tests take it:

  TEST.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import os
import subprocess
import sys
import unittest

# Set by main() before any test runs.
PROGRAM = None
RUNNER = []
# Known before the tests are defined, for their skip conditions.
WINDOWS = len(sys.argv) > 1 and sys.argv[1].endswith(".exe")


def run(*arguments, stdin=b"", cwd=None, timeout=300):
    """The program's exit code, standard output and standard error."""
    done = subprocess.run(RUNNER + [PROGRAM] + list(arguments), input=stdin, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape"), \
        done.stderr.decode("utf-8", "surrogateescape")


def main():
    """Takes the program and the runner from the command line, then runs the tests."""
    global PROGRAM, RUNNER
    PROGRAM = os.path.abspath(sys.argv[1])
    arguments = sys.argv[2:]
    if arguments[:1] == ["--runner"]:
        RUNNER = [os.path.abspath(arguments[1])] + arguments[2:]
        arguments = []
    unittest.main(argv=[sys.argv[0], "-v"] + arguments, module="__main__")
