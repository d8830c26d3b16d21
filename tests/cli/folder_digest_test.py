#!/usr/bin/env python3
"""The folder digest of kelvane-sum against an oracle that shares none of its
code: seeded random trees whose files mix sizes around every limit of the
reading code, more files than many batches hold, flat and nested, each
digested several times in all seven algorithms and compared with the digest
that this test computes from the files' bytes in walk order.

  folder_digest_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)

KELVANE_SEED fixes the seed; KELVANE_FOLDER_ROUNDS=N runs N rounds of trees,
each from a seed of its own, for a longer search.
"""
import os
import random
import shutil
import sys
import tempfile
import unittest

import kelvane_sum_test as base

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))
import folder_oracle  # noqa: E402

TAGS = {"md5": "MD5", "sha1": "SHA1", "sha256": "SHA256", "sha384": "SHA384",
        "sha512": "SHA512", "rmd160": "RMD160", "crc32": "CRC32"}
EMPTY = folder_oracle.Digests().hex()

# (files, nested, share of files past the block size): one file, a few, many
# batches of small files with large ones among them, and trees deeper than one.
TREES = [(1, False, 0.0), (17, False, 0.2), (300, False, 0.05), (700, True, 0.04),
         (2500, True, 0.01), (1200, False, 0.08)]
# Under Wine every run starts a Windows process: fewer and smaller trees.
WINE_TREES = [(17, False, 0.2), (400, True, 0.05), (1000, False, 0.03)]
RUNS = 3


def expected_lines(digests, scope, name):
    return "".join("%s%s (%s) = %s\n" % (TAGS[a], scope, name, digests[a])
                   for a in folder_oracle.ALGORITHMS)


class FolderDigest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kelvane-folders-")
        self.seed = int(os.environ.get("KELVANE_SEED", random.randrange(1 << 31)))
        self.rounds = int(os.environ.get("KELVANE_FOLDER_ROUNDS", "1"))
        print("seed %d" % self.seed, file=sys.stderr)

    def tearDown(self):
        shutil.rmtree(self.root)

    def check(self, name, runs, expected):
        for recursive in (False, True):
            scope = "-TREE" if recursive else "-DIR"
            option = ["--recursive"] if recursive else []
            want = expected_lines(expected[recursive], scope, name)
            for attempt in range(runs):
                got = base.run("-a", ",".join(folder_oracle.ALGORITHMS), "--directory", name,
                          *option, cwd=self.root, timeout=300)
                self.assertEqual(got, (0, want, ""),
                                 "seed %d, %s%s, run %d" % (self.seed, name, scope, attempt + 1))

    def test_seeded_trees_equal_the_oracle(self):
        trees = WINE_TREES if base.RUNNER else TREES
        for round_ in range(self.rounds):
            for index, (files, nested, large) in enumerate(trees):
                seed = self.seed + 1000 * round_ + index
                name = "t%d-%d" % (round_, index)
                path = os.path.join(self.root, name)
                folder_oracle.make_tree(path, seed, files, nested, large)
                expected = {r: folder_oracle.folder_digests(path, r) for r in (False, True)}
                self.check(name, 2 if base.RUNNER else RUNS, expected)
                shutil.rmtree(path)

    def test_a_tree_of_no_bytes_has_the_empty_digest(self):
        path = os.path.join(self.root, "none")
        os.makedirs(os.path.join(path, "sub", "deeper"))
        for folder in ("", "sub", "sub/deeper"):
            for i in range(40):
                open(os.path.join(path, folder, "e%02d" % i), "wb").close()
        self.check("none", 1, {False: EMPTY, True: EMPTY})


if __name__ == "__main__":
    base.main()
