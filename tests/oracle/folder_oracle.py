"""The folder digest computed from the files' bytes with Python's hashlib and
zlib, from the definition in docs/folder-digest.md, sharing no code with the
programs under test; and the seeded random trees that the tests compare on.
"""
import hashlib
import os
import random
import re
import zlib

# kelvane-sum's names of the seven algorithms, in the order of its -a list.
ALGORITHMS = ["md5", "sha1", "sha256", "sha384", "sha512", "rmd160", "crc32"]

# RIPEMD-160 in pure Python: hashlib may be built without it (OpenSSL 3
# moved it to the legacy provider).
_RMD_R1 = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
           7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
           3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
           1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
           4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13]
_RMD_R2 = [5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
           6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
           15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
           8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
           12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11]
_RMD_S1 = [11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
           7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
           11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
           11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
           9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6]
_RMD_S2 = [8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
           9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
           9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
           15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
           8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11]
_RMD_K1 = [0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E]
_RMD_K2 = [0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000]


def _rmd_f(j, x, y, z):
    if j < 16:
        return x ^ y ^ z
    if j < 32:
        return (x & y) | (~x & z)
    if j < 48:
        return (x | ~y) ^ z
    if j < 64:
        return (x & z) | (y & ~z)
    return x ^ (y | ~z)


def _rol(x, n):
    x &= 0xFFFFFFFF
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF


def _ripemd160(data):
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0]
    message = data + b"\x80" + b"\x00" * ((55 - len(data)) % 64) + \
        (8 * len(data)).to_bytes(8, "little")
    for offset in range(0, len(message), 64):
        x = [int.from_bytes(message[offset + 4 * i:offset + 4 * i + 4], "little")
             for i in range(16)]
        al, bl, cl, dl, el = h
        ar, br, cr, dr, er = h
        for j in range(80):
            t = _rol(al + _rmd_f(j, bl, cl, dl) + x[_RMD_R1[j]] + _RMD_K1[j // 16],
                     _RMD_S1[j]) + el
            al, el, dl, cl, bl = el, dl, _rol(cl, 10), bl, t & 0xFFFFFFFF
            t = _rol(ar + _rmd_f(79 - j, br, cr, dr) + x[_RMD_R2[j]] + _RMD_K2[j // 16],
                     _RMD_S2[j]) + er
            ar, er, dr, cr, br = er, dr, _rol(cr, 10), br, t & 0xFFFFFFFF
        t = (h[1] + cl + dr) & 0xFFFFFFFF
        h[1] = (h[2] + dl + er) & 0xFFFFFFFF
        h[2] = (h[3] + el + ar) & 0xFFFFFFFF
        h[3] = (h[4] + al + br) & 0xFFFFFFFF
        h[4] = (h[0] + bl + cr) & 0xFFFFFFFF
        h[0] = t
    return b"".join(v.to_bytes(4, "little") for v in h).hex()


class Digests:
    """The seven digests of one stream, fed piece by piece."""

    def __init__(self):
        self.hashes = {name: hashlib.new(name)
                       for name in ("md5", "sha1", "sha256", "sha384", "sha512")}
        try:
            self.hashes["rmd160"] = hashlib.new("ripemd160")
        except ValueError:
            self.rmd_bytes = []
        self.crc = 0

    def update(self, data):
        for h in self.hashes.values():
            h.update(data)
        if hasattr(self, "rmd_bytes"):
            self.rmd_bytes.append(data)
        self.crc = zlib.crc32(data, self.crc)

    def hex(self):
        found = {name: h.hexdigest() for name, h in self.hashes.items()}
        if hasattr(self, "rmd_bytes"):
            found["rmd160"] = _ripemd160(b"".join(self.rmd_bytes))
        found["crc32"] = "%08x" % self.crc
        return found


def feed_order(path, recursive, way=()):
    """The files of a folder digest as the definition orders them: each
    folder's names in descending order of their UTF-8 bytes, sub-folders
    walked where they stand, a link back up the walk left out. The trees it
    reads are POSIX ones: every link is a symbolic link, followed by the
    rule of links; Windows' reparse tags and its hidden and system junctions
    do not occur there."""
    here = os.stat(path)
    way = way + ((here.st_dev, here.st_ino),)
    for name in sorted(os.listdir(os.fsencode(path)), reverse=True):
        child = os.path.join(os.fsencode(path), name)
        if os.path.isdir(child):
            if not recursive:
                continue
            target = os.stat(child)
            if os.path.islink(child) and (target.st_dev, target.st_ino) in way:
                continue
            yield from feed_order(child, recursive, way)
        else:
            yield child


def folder_digests(path, recursive):
    """Every algorithm's folder digest of path, by kelvane-sum's name."""
    digests = Digests()
    for name in feed_order(path, recursive):
        with open(name, "rb") as f:
            digests.update(f.read())
    return digests.hex()


def feed_limits():
    """The limits of the programs' reading code, as src/feed/FeedLimits.h
    states them, so that the trees cross them wherever they are set."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "feed",
                        "FeedLimits.h")
    with open(path) as f:
        text = f.read()
    limits = {}
    for name, expression in re.findall(r"constexpr std::size_t (\w+) = ([^;]+);", text):
        limits[name] = int(eval(expression.replace("/", "//"), {"__builtins__": {}}, limits))
    return limits


LIMITS = feed_limits()
# Sizes on both sides of every limit that reading files has: the dialog's
# chunk, the read block, what is read ahead of the digest, all bytes in
# flight; and a few past them.
SMALL_SIZES = [0, 1, 4095, 4096, 4097, 65536]
LARGE_SIZES = sorted({size + delta
                      for size in (LIMITS["BlockSize"], LIMITS["HeadBytesAhead"],
                                   LIMITS["BytesInFlight"])
                      for delta in (-1, 0, 1)} | {131071, 131073, 200000, 3000000})
_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"
_SPECIAL = ["n\u00e9", "\u4e2d", "\u00c4", "\u00df", "\u65e5\u672c", "caf\u00e9"]


def _name(rng, taken):
    while True:
        name = "".join(rng.choice(_LETTERS) for _ in range(rng.randint(1, 10)))
        roll = rng.random()
        if roll < 0.1:
            name = "." + name
        elif roll < 0.2:
            name = rng.choice(_SPECIAL) + name
        # No two names that differ only in letter case: Windows would take
        # them for one.
        if name.lower() not in taken:
            taken.add(name.lower())
            return name


def _size(rng, large_share):
    roll = rng.random()
    if roll < 0.15:
        return rng.choice(SMALL_SIZES)
    if roll < 0.15 + large_share:
        return rng.choice(LARGE_SIZES)
    return rng.randint(0, 12000)


def make_tree(root, seed, files, nested, large_share=0.03, byte_limit=64 << 20):
    """A seeded tree of `files` files of mixed sizes under root, flat or in
    nested folders; large files stop once byte_limit bytes are written."""
    rng = random.Random(seed)
    os.makedirs(root)
    folders = [(root, set())]
    written = 0
    for _ in range(files):
        if nested and rng.random() < 0.08 and len(folders) < 60:
            parent, taken = rng.choice(folders)
            folder = os.path.join(parent, _name(rng, taken))
            os.makedirs(folder)
            folders.append((folder, set()))
        folder, taken = rng.choice(folders) if nested else folders[0]
        size = _size(rng, large_share)
        if written + size > byte_limit:
            size = rng.randint(0, 4096)
        written += size
        with open(os.path.join(folder, _name(rng, taken)), "wb") as f:
            f.write(rng.randbytes(size))
    return written
