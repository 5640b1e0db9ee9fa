#!/usr/bin/env python3
"""Seeds for fuzz_belt: a main-belt record followed by a singles-belt record.

belt_seeds.py OUT-DIR
"""
import os
import struct
import sys

FAST = 0x3D75C28F  # 0.06f
SLOW = 0x3CA3D70A  # 0.02f


def belt(singles, entries, speed=FAST):
    head = struct.pack("<12I", singles, len(entries), 2500, 0, 1, 1000, 1100, 100, FAST, FAST, speed, 0)
    return head + b"".join(struct.pack("<9i", *e) for e in entries)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {
        "empty": belt(0, []) + belt(1, []),
        "riding": belt(0, [(3, 0, 250, 501, 199, 20002, 0, 0, 0), (19, 1, 330, 501, 199, 20002, 1, 0, 12)], SLOW)
        + belt(1, [(2, 0, 22, 514, 199, 20002, 0, 1, 0)]),
        "entering": belt(0, [(22, 3, 900, 501, 199, 20001, 0, 0, 15)]) + belt(1, [(2, 0, -50, 514, 199, 20001, 0, 1, 0)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
