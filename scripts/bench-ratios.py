#!/usr/bin/env python3
"""Prints "ratio NAME VALUE" for each benchmark pair.

A benchmark named "BM_Ours/<NAME>..." is compared with "BM_Peer/<NAME>..." of the same run
(the same arguments after the name); the value is ours divided by the peer's real time.
"""
import json
import sys


def main(paths):
    times = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            times[b["name"]] = float(b["real_time"])
    for name, ours in sorted(times.items()):
        if not name.startswith("BM_Ours/"):
            continue
        rest = name[len("BM_Ours/"):]
        peer = times.get("BM_Peer/" + rest)
        if peer:
            print(f"ratio {rest} {ours / peer:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
