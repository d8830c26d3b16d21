#!/usr/bin/env python3
"""kelvane-sum --check of the sums files that people are handed: a sidecar
file that holds a digest alone, hashdeep's files, what Windows' certutil and
Get-FileHash print, and clearsigned sums files. Each table of cases also asks
the real tool that writes or reads the form, where there is one.

  handed_sums_test.py PROGRAM [--runner COMMAND...]   (the Windows build under Wine)
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import kelvane_sum_test as base
from kelvane_sum_test import WINDOWS, digest_of, run, write

ABC = digest_of("sha256", b"abc")
MISSING = "no properly formatted checksum lines found"


def oracle(*command, cwd, stdin=None):
    done = subprocess.run(list(command), cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    return done.returncode, done.stdout.decode("utf-8", "surrogateescape"), \
        done.stderr.decode("utf-8", "surrogateescape")


def rhash_verdicts(sums, cwd):
    """rhash -c: its exit code and NAME: OK / NAME: FAILED lines, as ours."""
    code, out, _ = oracle("rhash", "-c", sums, cwd=cwd)
    verdicts = ""
    for line in out.splitlines():
        found = re.match(r"^(\S.*?)\s{2,}(OK|ERR)\s*$", line)
        if found and not line.startswith("--"):
            verdicts += "%s: %s\n" % (found.group(1), "OK" if found.group(2) == "OK" else "FAILED")
    return code, verdicts


class Sidecar(base.Tree):
    """NAME.SUFFIX holding a digest alone checks NAME beside it, as rhash -c
    does; coreutils finds no properly formatted line in it."""

    def setUp(self):
        super().setUp()
        write(self.root, "sub/foo.iso", b"abc")

    def test_cases(self):
        sha1 = digest_of("sha1", b"abc")
        md5 = digest_of("md5", b"abc")
        # (sums file under sub/, content, arguments, run in sub/, exit code,
        # verdicts, text on standard error, whether rhash reads it alike)
        cases = [
            ("foo.iso.sha256", ABC + "\n", [], True, 0, "foo.iso: OK\n", "", True),
            ("foo.iso.sha256", " %s \r\n\r\n" % ABC.upper(), [], True, 0, "foo.iso: OK\n", "",
             True),
            ("foo.iso.SHA256", ABC, [], True, 0, "foo.iso: OK\n", "", True),
            ("foo.iso.sha256", ABC + "\n", [], False, 0, "sub/foo.iso: OK\n", "", True),
            ("foo.iso.sha256", "0" * 64 + "\n", [], True, 1, "foo.iso: FAILED\n",
             "1 computed checksum did NOT match", True),
            ("foo.iso.sha256", md5 + "\n", [], True, 1, "", MISSING, False),
            ("foo.iso.sha256", md5 + "\n", ["-a", "md5"], True, 0, "foo.iso: OK\n", "", False),
            ("foo.iso.sha256", "%s\n%s\n" % (ABC, ABC), [], True, 1, "", MISSING, False),
            ("foo.iso.sum", ABC + "\n", [], True, 1, "", MISSING, False),
            ("gone.iso.sha256", ABC + "\n", [], True, 2, "gone.iso: FAILED open or read\n",
             "1 listed file could not be read", False),
            ("foo.iso.sha256", "%s\n%s  foo.iso\n" % (ABC, ABC), ["-w"], True, 0,
             "foo.iso: OK\n", "foo.iso.sha256: 1: improperly formatted checksum line", False),
        ]
        for suffix, algorithm in [("md5", "md5"), ("sha1", "sha1"), ("sha384", "sha384"),
                                  ("sha512", "sha512"), ("rmd160", "ripemd160"),
                                  ("ripemd160", "ripemd160"), ("crc32", "crc32")]:
            cases.append(("foo.iso." + suffix, digest_of(algorithm, b"abc") + "\n", [], True, 0,
                          "foo.iso: OK\n", "", True))
        cases.append(("foo.iso.rmd160", sha1 + "\n", [], True, 1, "foo.iso: FAILED\n",
                      "did NOT match", True))
        sub = os.path.join(self.root, "sub")
        for number, (name, content, arguments, inside, code, verdicts, message, rhash) in \
                enumerate(cases):
            what = "%d: %s %r %s" % (number, name, content, arguments)
            write(sub, name, content.encode())
            cwd = sub if inside else self.root
            shown = name if inside else "sub/" + name
            with self.subTest(what):
                got = run("-c", *arguments, shown, cwd=cwd)
                self.assertEqual(got[:2], (code, verdicts), got[2])
                if message:
                    self.assertIn(message, got[2])
                else:
                    self.assertEqual(got[2], "")
                coreutils = oracle("sha256sum", "-c", shown, cwd=cwd)
                if "  foo.iso" in content:  # a line of its own besides
                    self.assertEqual(coreutils[1], verdicts)
                else:
                    self.assertIn(MISSING, coreutils[2])
                if rhash:
                    self.assertEqual(rhash_verdicts(shown, cwd), (min(code, 1), verdicts))
            os.remove(os.path.join(sub, name))

    def test_never_from_standard_input(self):
        code, out, err = run("-c", stdin=(ABC + "\n").encode(), cwd=self.root)
        self.assertEqual((code, out), (1, ""))
        self.assertIn(MISSING, err)


@unittest.skipIf(shutil.which("hashdeep") is None, "hashdeep is not installed (scripts/setup)")
class Hashdeep(base.Tree):
    """Files that the real hashdeep -r writes."""

    def setUp(self):
        super().setUp()
        self.tree = os.path.join(self.root, "photos")
        self.files = {"a": b"abc", "b,c d": b"", "sub/n\u00e9": b"x" * 70000}
        for name, data in self.files.items():
            write(self.tree, name, data)

    def hashdeep(self, *options, path="."):
        sums = subprocess.run(["hashdeep", *options, "-r", path], cwd=self.tree,
                              stdout=subprocess.PIPE, check=True, timeout=60).stdout
        self.assertTrue(sums.startswith(b"%%%% HASHDEEP-1.0\n"))
        return sums

    def all_ok(self, prefix, separator="/"):
        """Every file OK, in the order of hashdeep's lines (it reads with threads)."""
        lines = self.sums.decode().splitlines()
        commas = lines[1].count(",")
        names = [line.split(",", commas)[-1] for line in lines if not line.startswith(("%", "#"))]
        return "".join("%s%s: OK\n" % (prefix, name.split("photos/")[-1].replace("./", "", 1)
                                       .replace("/", separator)) for name in names)

    def test_cases(self):
        # (what, hashdeep's options, the path given to it, whether the tree
        # then moves, how verdicts name the files, exit code, text on
        # standard error)
        cases = [
            ("relative names", ["-l"], ".", False, "./", 0, ""),
            ("absolute names", [], self.tree, False, self.tree + "/", 0, ""),
            ("absolute names, tree moved", [], self.tree, True, "", 0, ""),
            ("md5, sha1, tiger, whirlpool", ["-l", "-c", "md5,sha1,tiger,whirlpool"], ".", False,
             "./", 0, "columns of algorithms not offered are not checked: tiger, whirlpool"),
            ("tiger only", ["-l", "-c", "tiger"], ".", False, "", 1, MISSING),
        ]
        moved = os.path.join(self.root, "moved")
        for what, options, path, moves, prefix, code, message in cases:
            with self.subTest(what):
                self.sums = self.hashdeep(*options, path=path)
                write(self.root, "sums.txt", self.sums)
                # hashdeep's own audit of its file: the fixture is what it reads.
                audit = oracle("hashdeep", "-a", "-k", os.path.join(self.root, "sums.txt"),
                               *options, "-r", path, cwd=self.tree)
                self.assertEqual(audit[0], 0, audit)
                if moves:
                    os.rename(self.tree, moved)
                    # Beside the names that it lists, as when handed on with its tree.
                    shutil.copy(os.path.join(self.root, "sums.txt"), moved)
                    try:
                        got = run("-c", "-w", "sums.txt", cwd=moved)
                    finally:
                        os.remove(os.path.join(moved, "sums.txt"))
                        os.rename(moved, self.tree)
                else:
                    got = run("-c", "-w", os.path.join("..", "sums.txt"), cwd=self.tree)
                # A path looked for is joined as the system joins paths.
                separator = "\\" if WINDOWS and moves else "/"
                verdicts = self.all_ok(prefix, separator) if code == 0 else ""
                self.assertEqual(got[:2], (code, verdicts), got[2])
                if message:
                    self.assertEqual(got[2].count(message), 1, got[2])
                else:
                    self.assertEqual(got[2], "")
                if code == 1:
                    self.assertEqual(got[2].count("improperly formatted checksum line"), 3)

    def test_size_and_digests_are_each_checked(self):
        self.sums = self.hashdeep("-l")
        text = self.sums.decode()
        md5 = digest_of("md5", b"abc")
        lines = [line for line in text.splitlines() if line.endswith(",./a")]
        size, _, sha = lines[0].split(",", 3)[:3]
        cases = [
            ("size", "4,%s,%s,./a" % (md5, sha), "./a: FAILED\n"),
            ("md5", "3,%s,%s,./a" % ("0" * 32, sha), "./a: FAILED\n"),
            ("sha256", "3,%s,%s,./a" % (md5, "0" * 64), "./a: FAILED\n"),
            ("each right", "3,%s,%s,./a" % (md5, sha), "./a: OK\n"),
        ]
        header = "".join(line + "\n" for line in text.splitlines()[:2])
        for number, (what, line, verdict) in enumerate(cases):
            write(self.tree, "sums-%d" % number, (header + line + "\n").encode())
        got = run("-c", *["sums-%d" % n for n in range(len(cases))], cwd=self.tree)
        self.assertEqual(got[1], "".join(verdict for _, _, verdict in cases), got[2])
        self.assertEqual(got[0], 1)

    def test_unlisted(self):
        self.sums = self.hashdeep("-l")
        write(self.root, "sums.txt", self.sums)
        write(self.tree, "new", b"n")
        got = run("-c", os.path.join("..", "sums.txt"), "--unlisted", ".", cwd=self.tree)
        self.assertEqual(got[0], 1, got)
        self.assertTrue(got[1].endswith("new: NEW\n"), got[1])
        self.assertIn("1 file is not listed", got[2])


class WindowsOutput(base.Tree):
    """certutil -hashfile and Get-FileHash pasted into a file, written here
    from Microsoft's documented output: CRLF, upper case, absolute paths of
    another machine, and UTF-16 with its byte-order mark (PowerShell 5.1's >)."""

    def setUp(self):
        super().setUp()
        write(self.root, "dl/a.iso", b"abc")
        write(self.root, "dl/b c.iso", b"")

    def test_cases(self):
        empty = digest_of("sha256", b"").upper()
        up = ABC.upper()
        spaced = " ".join(ABC[i:i + 2] for i in range(0, 64, 2))
        certutil = ("SHA256 hash of C:\\Users\\alice\\Downloads\\a.iso:\r\n%s\r\n"
                    "CertUtil: -hashfile command completed successfully.\r\n" % ABC)
        older = ("SHA256 hash of file C:\\Users\\alice\\Downloads\\a.iso:\r\n%s\r\n"
                 "CertUtil: -hashfile command completed successfully.\r\n" % spaced)
        md5 = ("MD5 hash of dl/a.iso:\r\n%s\r\n"
               "CertUtil: -hashfile command completed successfully.\r\n" % digest_of("md5", b"abc"))
        table = ("\r\nAlgorithm       Hash%sPath\r\n---------       ----%s----\r\n"
                 "SHA256          %s       C:\\Users\\alice\\Downloads\\a.iso\r\n"
                 "SHA256          %s       C:\\Users\\alice\\Downloads\\b c.iso\r\n\r\n\r\n"
                 % (" " * 67, " " * 67, up, empty))
        cut = ("\r\nAlgorithm Hash                         Path\r\n"
               "--------- ----                         ----\r\n"
               "SHA256    BA7816BF8F01CFEA414140DE5DA... C:\\Users\\alice\\Downloads\\a.iso\r\n"
               "SHA256    %s C:\\Users\\alice\\Downloads\\b c.iso\r\n\r\n" % empty)
        listed = ("\r\nAlgorithm : SHA256\r\nHash      : %s\r\nPath      : "
                  "C:\\Users\\alice\\Downloads\\a.iso\r\n\r\n\r\n" % up)
        cut_list = ("\r\nAlgorithm : SHA256\r\nHash      : BA7816BF8F01CFEA41414...\r\n"
                    "Path      : C:\\Users\\alice\\Downloads\\a.iso\r\n\r\n")
        sha512 = digest_of("sha512", b"abc").upper()
        # A console 120 columns wide wraps SHA-512's hash.
        wrapped = ("\r\nAlgorithm : SHA512\r\nHash      : %s\r\n            %s\r\nPath      : "
                   "C:\\Users\\alice\\Downloads\\a.iso\r\n\r\n\r\n" % (sha512[:108], sha512[108:]))
        wrong = certutil.replace(ABC, "0" * 64)
        # (what, bytes, exit code, verdicts, text on standard error)
        cases = [
            ("certutil", certutil, 0, "dl/a.iso: OK\n", ""),
            ("certutil of older Windows", older, 0, "dl/a.iso: OK\n", ""),
            ("certutil MD5, a name as typed", md5, 0, "dl/a.iso: OK\n", ""),
            ("certutil, mismatch", wrong, 1, "dl/a.iso: FAILED\n", "did NOT match"),
            ("Get-FileHash", table, 0, "dl/a.iso: OK\ndl/b c.iso: OK\n", ""),
            ("Get-FileHash, a hash cut short", cut, 0, "dl/b c.iso: OK\n",
             "dl/sums: 4: improperly formatted checksum line"),
            ("Get-FileHash | Format-List", listed, 0, "dl/a.iso: OK\n", ""),
            ("Format-List, a hash cut short", cut_list, 1, "", MISSING),
            ("Format-List, SHA-512 wrapped", wrapped, 0, "dl/a.iso: OK\n", ""),
        ]
        encoded = []
        for what, text, code, verdicts, message in cases:
            encoded.append((what, text.encode(), code, verdicts, message))
            encoded.append((what + ", UTF-16 (PowerShell 5.1's >)",
                            b"\xff\xfe" + text.encode("utf-16-le"), code, verdicts, message))
        encoded.append(("UTF-16 without its mark", certutil.encode("utf-16-le"), 1, "",
                        "UTF-16 text without a byte-order mark, which is not read"))
        for what, data, code, verdicts, message in encoded:
            with self.subTest(what):
                write(self.root, "dl/sums", data)
                got = run("-c", "-w", "dl/sums", cwd=self.root)
                self.assertEqual(got[:2], (code, verdicts), got[2])
                if message:
                    self.assertIn(message, got[2])
                else:
                    self.assertEqual(got[2], "")
                self.assertIn(MISSING, oracle("sha256sum", "-c", "dl/sums", cwd=self.root)[2])

    def test_a_path_that_exists_is_read_there(self):
        # Under Wine a Linux path is one of drive Z:.
        full = os.path.join(self.root, "dl", "a.iso")
        write(self.root, "elsewhere/sums",
              ("SHA256 hash of %s:\r\n%s\r\n" % (full, ABC)).encode())
        write(self.root, "elsewhere/a.iso", b"not this one")
        self.assertEqual(run("-c", "elsewhere/sums", cwd=self.root), (0, full + ": OK\n", ""))


@unittest.skipIf(shutil.which("gpg") is None, "gpg is not installed (scripts/setup)")
class ClearSigned(base.Tree):
    """Sums files signed here with gpg --clearsign, as distributions publish
    SHA256SUMS: the armour is neither checked nor counted; lines outside it
    are improperly formatted; one line says how to verify the signature."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="kelvane-gnupg-")
        cls.gpg = ["gpg", "--homedir", cls.home, "--batch", "--quiet", "--pinentry-mode",
                   "loopback", "--passphrase", ""]
        subprocess.run(cls.gpg + ["--quick-gen-key", "Test <test@example.org>", "ed25519",
                                  "sign", "never"], check=True, timeout=60,
                       stderr=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["gpgconf", "--homedir", cls.home, "--kill", "all"], check=False)
        shutil.rmtree(cls.home, ignore_errors=True)

    def signed(self, text):
        done = subprocess.run(self.gpg + ["--clearsign"], input=text.encode(),
                              stdout=subprocess.PIPE, check=True, timeout=60)
        write(self.root, "plain", done.stdout)
        verify = subprocess.run(self.gpg + ["--verify", "plain"], cwd=self.root,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(verify.returncode, 0, verify.stderr)
        return done.stdout.decode()

    def test_cases(self):
        write(self.root, "a", b"abc")
        write(self.root, "-dash", b"abc")
        # rhash --sfv's form puts the name first: gpg escapes a line that starts with a dash.
        body = "%s  a\n-dash %s\n" % (ABC, ABC)
        signed = self.signed(body)
        self.assertIn("\n- -dash %s\n" % ABC, signed)
        note = "SHA256SUMS: the signature was not verified; verify it with: gpg --verify SHA256SUMS"
        outside = "%s  a\n" % ABC
        # (what, text, options, exit code, verdicts, lines on standard error)
        cases = [
            ("as gpg writes it", signed, [], 0, "a: OK\n-dash: OK\n", [note]),
            ("-w, --strict", signed, ["-w", "--strict"], 0, "a: OK\n-dash: OK\n", [note]),
            ("--status", signed, ["--status"], 0, "", []),
            ("lines before and after", outside + signed + outside, ["-w", "--strict"], 1,
             "a: OK\n-dash: OK\n",
             ["SHA256SUMS: 1: improperly formatted checksum line", note,
              "SHA256SUMS: %d: improperly formatted checksum line" % (len(signed.splitlines()) + 2),
              "WARNING: 2 lines are improperly formatted"]),
            ("its signature changed", signed.replace("\n=", "\n=AAAA"), [], 0,
             "a: OK\n-dash: OK\n", [note]),
            ("its text changed", signed.replace(ABC + "  a", "0" * 64 + "  a"), [], 1,
             "a: FAILED\n-dash: OK\n", [note, "WARNING: 1 computed checksum did NOT match"]),
            ("CR LF", signed.replace("\n", "\r\n"), [], 0, "a: OK\n-dash: OK\n", [note]),
        ]
        for what, text, options, code, verdicts, lines in cases:
            with self.subTest(what):
                write(self.root, "SHA256SUMS", text.encode())
                got = run("-c", *options, "SHA256SUMS", cwd=self.root)
                self.assertEqual(got[:2], (code, verdicts), got[2])
                self.assertEqual(got[2], "".join("kelvane-sum: %s\n" % line for line in lines))
                self.assertNotIn("good", got[2].lower())
        # coreutils checks the same lines but warns of the armour's.
        write(self.root, "SHA256SUMS", signed.encode())
        coreutils = oracle("sha256sum", "-c", "SHA256SUMS", cwd=self.root)
        self.assertEqual((coreutils[0], coreutils[1]), (0, "a: OK\n"))
        self.assertIn("improperly formatted", coreutils[2])

    def test_from_standard_input(self):
        write(self.root, "a", b"abc")
        signed = self.signed("%s  a\n" % ABC)
        expected = (0, "a: OK\n", "kelvane-sum: standard input: the signature was not "
                                 "verified; verify it with: gpg --verify -\n")
        self.assertEqual(run("-c", stdin=signed.encode(), cwd=self.root), expected)
        # Redirected from a file, and a file named - beside it that is not the
        # sums file: standard input is read once, as it comes.
        write(self.root, "-", ("x\n" + signed).encode())
        write(self.root, "sums", (ABC + "  a\n" + signed).encode())
        with open(os.path.join(self.root, "sums"), "rb") as sums:
            done = subprocess.run(base.RUNNER + [base.PROGRAM, "-c"], stdin=sums, cwd=self.root,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((done.returncode, done.stdout.decode(), done.stderr.decode()),
                         (0, "a: OK\n" * 2, expected[2]))

    def test_name_that_needs_quoting(self):
        write(self.root, "a", b"abc")
        write(self.root, "my sums", self.signed("%s  a\n" % ABC).encode())
        got = run("-c", "my sums", cwd=self.root)
        self.assertEqual(got[:2], (0, "a: OK\n"))
        self.assertIn("gpg --verify %s\n" % ('"my sums"' if WINDOWS else "'my sums'"), got[2])


if __name__ == "__main__":
    base.main()
