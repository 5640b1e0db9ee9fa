#!/usr/bin/env python3
"""Renders the built-in car pictures.

pictures.py --assets assets/pictures --out DIR [--jobs N]
  reads assets/pictures/pictures.txt, paints every picture with assets/pictures/scenes.py,
  renders it with rsvg-convert to DIR/NNNN.png and writes DIR/list.txt for trpicdb.
"""
import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=6)
    a = ap.parse_args(argv)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.path.insert(0, os.path.abspath(a.assets))
    import scenes

    os.makedirs(a.out, exist_ok=True)
    rows = []
    with open(os.path.join(a.assets, "pictures.txt"), encoding="utf-8") as fh:
        for n, line in enumerate(fh, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 7 or parts[2] not in scenes.SCENES or parts[4] not in scenes.SKIES:
                print(f"pictures.txt:{n}: bad line", file=sys.stderr)
                return 1
            number, size, scene, seed, light, city, terrain = parts
            w, h = (int(v) for v in size.split("x"))
            rows.append((int(number), w, h, scene, int(seed), light, int(city), int(terrain)))

    def render(row):
        number, w, h, scene, seed, light, _, _ = row
        svg_path = os.path.join(a.out, f"{number}.svg")
        png_path = os.path.join(a.out, f"{number}.png")
        with open(svg_path, "w", encoding="utf-8") as fh:
            fh.write(scenes.picture(scene, w, h, seed, light))
        r = subprocess.run(["rsvg-convert", "-f", "png", "-w", str(w), "-h", str(h), "-o", png_path, svg_path],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            raise RuntimeError(f"{number}: {r.stderr}")
        return png_path

    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        pngs = list(pool.map(render, rows))
    with open(os.path.join(a.out, "list.txt"), "w", encoding="utf-8") as fh:
        for row, png in zip(rows, pngs):
            fh.write(f"{png} {row[0]} {row[6]} {row[7]}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
