#!/usr/bin/env python3
"""Builds the program's icon and cursor from their pixel-art text sources.

    python3 artwork.py            rewrites kelvane.ico and hand.cur beside this script
    python3 artwork.py --check    fails unless the files beside it are up to date

A source holds `colour <char> <rrggbb|transparent>` lines, an optional
`hotspot <x> <y>` line and one `image <size>` block per image, each followed by
<size> rows of <size> characters. Blank lines and lines starting with ';' are
skipped.
"""

import pathlib
import struct
import sys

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


def resource_file(kind, entries):
    """An .ico (kind 1) or .cur (kind 2) file of (size, hotspot or colours, bitmap) entries."""
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    for size, (a, b), data in entries:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, a, b, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in entries)


def build(source, kind, palette_size):
    colours, images, hotspot = parse(HERE / source)
    opaque = sorted({v for v in colours.values() if v is not None})
    if palette_size == 2 and not set(opaque) <= {b"\x00\x00\x00", b"\xff\xff\xff"}:
        sys.exit(f"{source}: a monochrome image holds black and white only")
    palette = [(0, 0, 0), (255, 255, 255)] if palette_size == 2 else [tuple(v) for v in opaque]
    palette += [(0, 0, 0)] * (palette_size - len(palette))
    # A transparent pixel is black under its set mask bit.
    index = lambda c: 0 if colours[c] is None else palette.index(tuple(colours[c]))
    transparent = lambda c: colours[c] is None
    entries = []
    for size, rows in images:
        # An icon entry names planes and bits per pixel; a cursor entry its hot spot.
        fields = hotspot if kind == 2 else (1, 8)
        entries.append((size, fields, bitmap(size, rows, palette, index, transparent)))
    return resource_file(kind, entries)


ARTWORK = [
    ("kelvane-icon.txt", "kelvane.ico", 1, 256),
    ("hand-cursor.txt", "hand.cur", 2, 2),
]

if __name__ == "__main__":
    check = sys.argv[1:] == ["--check"]
    stale = []
    for source, target, kind, palette_size in ARTWORK:
        data = build(source, kind, palette_size)
        if not check:
            (HERE / target).write_bytes(data)
        elif not (HERE / target).exists() or (HERE / target).read_bytes() != data:
            stale.append(target)
    if stale:
        sys.exit(f"out of date, run artwork.py: {' '.join(stale)}")
