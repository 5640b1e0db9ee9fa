#!/usr/bin/env python3
"""Seeds for fuzz_saved_game: whole saved-game blocks of a Scenic game at level 1, with an
empty yard (no trains) so that every record behind the track layout is reached.

saved_game_seeds.py OUT-DIR
"""
import os
import struct
import sys

FAST = 0x3D75C28F  # 0.06f
SLOW = 0x3CA3D70A  # 0.02f


def belt(singles, entries):
    head = struct.pack("<12I", singles, len(entries), 415, 0, 1, 672, 772, 100, FAST, FAST, SLOW, 0)
    return head + b"".join(struct.pack("<9i", *e) for e in entries)


def name(text, size):
    return text.encode() + b"\0" * (size - len(text))


def display(flags, value, digit, x, y, width, bx, by, set_name):
    return struct.pack("<11i", flags, value, digit, x, y, width, 0, bx, by, 11, 10) + name(set_name, 128)


def block(main, singles, score):
    out = belt(0, main) + belt(1, singles)
    out += struct.pack("<13i", 1, 1, 1, 1, 0, 1, 8, 0, 300, 1, 1, 2, 3)
    out += struct.pack("<2I", 9, 3) + name("Winter Woods", 64) + struct.pack("<25i", *([0] * 9 + [1] + [0] * 15))
    out += struct.pack("<4i", 0, 0, 3, 1)  # no trains on no layout
    out += struct.pack("<I", 0)  # typed codes
    out += display(40, score, 15, 407, 581, 8, 405, 581, "GAME_NUMBERS_SCORE")
    out += display(8, 1, 15, 552, 581, 3, 550, 581, "GAME_NUMBERS_LEVEL")
    out += display(8, len(singles), 12, 26, 466, 2, 21, 466, "GAME_NUMBERS_SINGLES")
    out += struct.pack("<2i", 2500, score)  # the single-piece meter
    out += struct.pack("<I", 0)  # bonus round
    out += struct.pack("<3I", 0, 0, 0)  # no held piece
    words = [7344, 1, score, 1, 25, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0]
    out += struct.pack("<26i", *words) + name("{1A2B3C4D-0-0-0-0-0-0-0-0-0-0}", 64)
    out += struct.pack("<8i", 4, 0, 0, 0, 0, 0, 0, 0)
    return out


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    single = (2, 0, 22, 514, 199, 20002, 0, 1, 0)
    seeds = {
        "empty-yard": block([], [single] * 3, 120),
        "riding": block([(7, 0, 716, 501, 199, 20002, 0, 0, 0), (19, 1, 330, 501, 199, 20002, 1, 0, 12)],
                        [single] * 10, 0),
    }
    for seed, data in seeds.items():
        with open(os.path.join(out, seed), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
