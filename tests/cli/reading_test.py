#!/usr/bin/env python3
"""How kelvane-sum reads what it is given, against coreutils and the test's
own digests: standard input named more than once, files that are longer or
shorter than their size says, many files hashed in parallel, and the memory
that reading costs.

  reading_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import hashlib
import os
import random
import shutil
import subprocess
import tempfile
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import WINDOWS, run


def coreutils(*arguments, stdin=b"", cwd=None):
    done = subprocess.run(["sha256sum"] + list(arguments), input=stdin, cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape")


def peak_memory(*arguments, cwd):
    """The program's peak resident memory in bytes, natively."""
    process = subprocess.Popen([base.PROGRAM] + list(arguments), cwd=cwd,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    assert process.returncode == 0, arguments
    return usage.ru_maxrss * 1024


def peak_memory_alone(*arguments, cwd):
    """The same, through GNU time: a child of this script starts with the
    script's own peak, which hides a difference of a few MiB."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M", base.PROGRAM] + list(arguments), cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          timeout=300)
    assert done.returncode == 0, arguments
    return int(done.stderr.split()[-1]) * 1024


class Reading(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kelvane-reading-")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, name, data):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_standard_input_named_twice_is_read_once(self):
        data = bytes(range(256)) * 3000
        self.write("f", b"file")
        for arguments in (["-", "-"], ["-", "f", "-"], ["-j", "4", "-", "-", "-"]):
            expected = coreutils(*[a for a in arguments if a not in ("-j", "4")], stdin=data,
                                 cwd=self.root)
            self.assertEqual(run(*arguments, stdin=data, cwd=self.root)[:2], expected, arguments)

    def test_many_files_in_parallel_equal_coreutils(self):
        rng = random.Random(5)
        names = []
        for i in range(500):
            names.append("f%03d" % i)
            self.write(names[-1], rng.randbytes(rng.choice([0, 1, 4096, rng.randint(0, 70000)])))
        expected = coreutils(*names, cwd=self.root)
        self.assertEqual(run("-j", "8", *names, cwd=self.root)[:2], expected)

    def test_turns_at_a_disk_change_no_result(self):
        """--readers N makes every mode that reads files take turns at the
        disk (the machine's, whatever it tells): the same lines, failures in
        their place, the same exit status, on 8 threads."""
        rng = random.Random(30)
        names = []
        for i in range(240):
            names.append("t/d%d/f%03d" % (i % 3, i))
            self.write(names[-1], rng.randbytes(rng.choice([0, 1, 4096, rng.randint(0, 300000)])))
        listing = run("-r", "t", cwd=self.root)[1]
        tree = run("--directory", "t", "--recursive", cwd=self.root)[1]
        self.write("sums", (listing + tree + "%s  missing\n" % ("0" * 64)).encode())
        modes = [names[:100] + ["missing"] + names[100:], ["-r", "t"],
                 ["--directory", "t", "--recursive"], ["-c", "sums"]]
        for arguments in modes:
            expected = run("-j", "8", *arguments, cwd=self.root)
            self.assertIn(expected[0], (0, 1, 2))
            for readers in ("1", "2"):
                self.assertEqual(run("-j", "8", "--readers", readers, *arguments, cwd=self.root),
                                 expected, (readers, arguments[:3]))

    @unittest.skipIf(WINDOWS, "/proc and /sys are Linux's")
    def test_named_files_are_read_to_their_end(self):
        # /proc's files say they are empty, /sys's that they hold a page.
        cases = ["/proc/version", "/proc/cpuinfo"]
        sys_file = "/sys/kernel/mm/transparent_hugepage/enabled"
        if os.path.exists(sys_file):
            cases.append(sys_file)
        for path in cases:
            with open(path, "rb") as f:
                data = f.read()
            code, out, err = run(path)
            self.assertEqual((code, out, err),
                             (0, "%s  %s\n" % (hashlib.sha256(data).hexdigest(), path), ""), path)

    @unittest.skipIf(WINDOWS, "/proc and /sys are Linux's")
    def test_walked_files_of_pseudo_file_systems_fail_unread(self):
        # Links to files that make their text as they are read: /proc's say
        # they are empty, /sys's that they hold a page.
        targets = {"mounts": "/proc/self/mounts", "version": "/proc/version"}
        sys_file = "/sys/kernel/mm/transparent_hugepage/enabled"
        if os.path.exists(sys_file):
            targets["thp"] = sys_file
        for name, target in targets.items():
            os.makedirs(os.path.join(self.root, "t"), exist_ok=True)
            os.symlink(target, os.path.join(self.root, "t", name))
        self.write("t/kept", b"kept")
        failures = "".join("kelvane-sum: t/%s: not a regular file on a disk, never read\n" % name
                           for name in sorted(targets, reverse=True))
        kept = "%s  t/kept\n" % hashlib.sha256(b"kept").hexdigest()
        self.assertEqual(run("-r", "t", cwd=self.root), (2, kept, failures))
        self.assertEqual(run("--directory", "t", cwd=self.root),
                         (2, "", failures.splitlines(True)[0]))
        # Named, each is still read to its end.
        with open("/proc/version", "rb") as f:
            version = f.read()
        self.assertEqual(run("t/version", cwd=self.root),
                         (0, "%s  t/version\n" % hashlib.sha256(version).hexdigest(), ""))

    @unittest.skipIf(WINDOWS, "peak memory is measured natively")
    @unittest.skipIf(os.environ.get("KELVANE_SANITIZER"),
                     "a sanitizer's own memory hides the program's")
    def test_memory_does_not_grow_with_the_files(self):
        def tree(name, files):
            rng = random.Random(files)
            for i in range(files):
                self.write("%s/%04d" % (name, i), rng.randbytes(120 * 1024))
        tree("few", 40)
        tree("many", 4000)
        for arguments in (["--directory"], ["-r", "--directory"]):
            few = peak_memory(*arguments, "few", cwd=self.root)
            many = peak_memory(*arguments, "many", cwd=self.root)
            self.assertLess(many - few, 8 << 20, "%s: %d bytes, then %d" % (arguments, few, many))

    @unittest.skipIf(WINDOWS, "peak memory is measured natively")
    @unittest.skipIf(os.environ.get("KELVANE_SANITIZER"),
                     "a sanitizer's own memory hides the program's")
    def test_more_digests_cost_no_more_memory_to_read(self):
        """The digests side by side read the same blocks: seven cost what one
        does, one large file or a folder of them (the reading's 2 MiB were
        once copied for the digests' threads)."""
        rng = random.Random(11)
        self.write("big", rng.randbytes(24 << 20))
        for i in range(3):
            self.write("folder/%d" % i, rng.randbytes((3 << 20) + 4097 * i))
        seven = "md5,sha1,sha256,sha384,sha512,ripemd160,crc32"
        for target in (["big"], ["--directory", "folder"]):
            one = peak_memory_alone("-a", "sha256", *target, cwd=self.root)
            all_seven = peak_memory_alone("-a", seven, *target, cwd=self.root)
            self.assertLess(all_seven - one, 1 << 20,
                            "%s: %d bytes with one digest, %d with seven" % (target, one, all_seven))


if __name__ == "__main__":
    base.main()
