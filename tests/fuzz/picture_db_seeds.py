#!/usr/bin/env python3
"""Seeds for fuzz_picture_db, in its compact form: header, records for slots 0.., picture bytes.

picture_db_seeds.py OUT-DIR
"""
import os
import struct
import sys
import zlib


def png(w, h):
    raw = b"".join(b"\0" + bytes((x * 7 + y * 3) & 255 for x in range(w * 3)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def record(number, count, kind, size, offset, w, h, city=0, terrain=0, word=0):
    return struct.pack("<HHHHIIHHHHHH", number, count, kind, 0xCCCC, size, offset, w, h, city, terrain, word, 0)


def seed(pictures, count=None, version=5):
    """pictures: (slot, number, w, h, city, terrain); slots from 0 up, gaps left empty."""
    slots = max(p[0] for p in pictures) + 1
    table = [record(0xFFFF, 0, 0, 0, 0, 0, 0)] * slots
    body = b""
    for slot, number, w, h, city, terrain in pictures:
        data = png(w, h)
        table[slot] = record(number, 1, 6, len(data), len(body), w, h, city, terrain)
        body += data
    header = struct.pack("<IIII", 16, version, count if count is not None else len(pictures), 0)
    return header + b"".join(table) + body


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {
        "four-sizes": seed([(0, 2001, 144, 288, 0, 0), (1, 2002, 288, 144, 0, 0), (2, 2003, 240, 288, 1, 0),
                            (3, 2004, 288, 240, 0, 3)]),
        "custom-and-stock": seed([(0, 1, 144, 288, 0, 0), (1, 5, 144, 288, 0, 0), (2, 2001, 144, 288, 0, 0)]),
        "shared-bytes": seed([(0, 2001, 40, 40, 0, 0), (2, 2001, 40, 40, 0, 0)]),
        "version-4": seed([(0, 2001, 32, 32, 0, 0)], version=4),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
