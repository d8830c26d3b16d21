#!/usr/bin/env python3
"""Builds the program's icon and cursor from their pixel-art text sources.

    python3 artwork.py            rewrites kelvane.ico and hand.cur beside this script
    python3 artwork.py --check    fails unless the files beside it are up to date

A source holds `colour <char> <rrggbb|transparent>` lines, an optional
`hotspot <x> <y>` line and one `image <size>` block per image, each followed by
<size> rows of <size> characters, or an `image <size> from <smaller>` line: the
smaller image enlarged, each of its pixels a square of pixels. Blank lines and
lines starting with ';' are skipped. Icon images of 256 pixels are stored as PNG,
the others as 256-colour bitmaps.
"""

import pathlib
import struct
import sys
import zlib

HERE = pathlib.Path(__file__).resolve().parent


def parse(path):
    colours, images, hotspot = {}, [], (0, 0)
    lines = [l.rstrip("\n") for l in path.read_text(encoding="utf-8").splitlines()]
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip() or line.startswith(";"):
            continue
        words = line.split()
        if words[0] == "colour":
            colours[words[1]] = None if words[2] == "transparent" else bytes.fromhex(words[2])
        elif words[0] == "hotspot":
            hotspot = (int(words[1]), int(words[2]))
        elif words[0] == "image" and len(words) == 4 and words[2] == "from":
            size, smaller = int(words[1]), int(words[3])
            source = dict(images).get(smaller)
            if source is None or size % smaller != 0:
                sys.exit(f"{path.name}: image {size} cannot be made from image {smaller}")
            factor = size // smaller
            rows = ["".join(c * factor for c in row) for row in source]
            images.append((size, [row for row in rows for _ in range(factor)]))
        elif words[0] == "image":
            size = int(words[1])
            rows = lines[i : i + size]
            i += size
            for n, row in enumerate(rows):
                if len(row) != size or any(c not in colours for c in row):
                    sys.exit(f"{path.name}: image {size}, row {n}: {row!r}")
            images.append((size, rows))
        else:
            sys.exit(f"{path.name}: cannot read {line!r}")
    return colours, images, hotspot


def row_bytes(bits_per_pixel, width):
    return (bits_per_pixel * width + 31) // 32 * 4


def pack_rows(rows, bits_per_pixel, value):
    """The bitmap's rows bottom-up, each padded to 32 bits."""
    out = bytearray()
    for row in reversed(rows):
        bits, count, packed = 0, 0, bytearray()
        for c in row:
            bits = (bits << bits_per_pixel) | value(c)
            count += bits_per_pixel
            if count == 8:
                packed.append(bits)
                bits, count = 0, 0
        if count:
            packed.append(bits << (8 - count))
        packed.extend(bytes(row_bytes(bits_per_pixel, len(row)) - len(packed)))
        out += packed
    return bytes(out)


def bitmap(size, rows, palette, index, transparent):
    """A device-independent bitmap as icons and cursors hold it: colours, then the AND mask."""
    bpp = 8 if len(palette) > 2 else 1
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0,
                         len(palette), 0)
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    xor = pack_rows(rows, bpp, index)
    mask = pack_rows(rows, 1, lambda c: 1 if transparent(c) else 0)
    return header + colours + xor + mask


def png(size, rows, colours):
    """A 32-bit RGBA PNG image, the form icons hold their 256-pixel images in."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    raw = b"".join(b"\0" + b"".join(b"\0\0\0\0" if colours[c] is None else colours[c] + b"\xff"
                                     for c in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def resource_file(kind, entries):
    """An .ico (kind 1) or .cur (kind 2) file of (size, hotspot or colours, bitmap) entries."""
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    for size, (a, b), data in entries:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, a, b, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in entries)


def build(source, kind, palette_size, sizes):
    colours, images, hotspot = parse(HERE / source)
    if [size for size, _ in images] != list(sizes):
        sys.exit(f"{source}: the images must be {', '.join(map(str, sizes))} pixels, in that order")
    opaque = sorted({v for v in colours.values() if v is not None})
    if palette_size == 2 and not set(opaque) <= {b"\x00\x00\x00", b"\xff\xff\xff"}:
        sys.exit(f"{source}: a monochrome image holds black and white only")
    # Entry 0 is black: a transparent pixel's colour, which the screen under its
    # set mask bit is XORed with; any other colour would show there.
    if palette_size == 2:
        palette = [(0, 0, 0), (255, 255, 255)]
    else:
        palette = [(0, 0, 0)] + [tuple(v) for v in opaque if v != b"\x00\x00\x00"]
    palette += [(0, 0, 0)] * (palette_size - len(palette))
    index = lambda c: 0 if colours[c] is None else palette.index(tuple(colours[c]))
    transparent = lambda c: colours[c] is None
    entries = []
    for size, rows in images:
        # An icon entry names planes and bits per pixel; a cursor entry its hot spot.
        if kind == 1 and size == 256:
            entries.append((size, (1, 32), png(size, rows, colours)))
        else:
            fields = hotspot if kind == 2 else (1, 8)
            entries.append((size, fields, bitmap(size, rows, palette, index, transparent)))
    return resource_file(kind, entries)


# The icon's sizes are those Windows asks for at 100 % to 200 % scaling: small
# icons of title bars (16, 20, 24, 32), Alt+Tab and desktop icons (32, 40, 48,
# 64) and Explorer's large views (256).
ARTWORK = [
    ("kelvane-icon.txt", "kelvane.ico", 1, 256, (16, 20, 24, 32, 40, 48, 64, 256)),
    ("hand-cursor.txt", "hand.cur", 2, 2, (32,)),
]

if __name__ == "__main__":
    check = sys.argv[1:] == ["--check"]
    stale = []
    for source, target, kind, palette_size, sizes in ARTWORK:
        data = build(source, kind, palette_size, sizes)
        if not check:
            (HERE / target).write_bytes(data)
        elif not (HERE / target).exists() or (HERE / target).read_bytes() != data:
            stale.append(target)
    if stale:
        sys.exit(f"out of date, run artwork.py: {' '.join(stale)}")
