#!/usr/bin/env bash
# Runs every benchmark program of a bench build, then prints one "ratio NAME VALUE" line per
# comparison (ours divided by the peer on the same work; below 1.0 means ours is faster).
set -euo pipefail
dir=${1:-build/bench}
out=$(mktemp -d)
status=0
for b in $(find "$dir/bench" -maxdepth 3 -type f -executable -name 'bench_*' | sort); do
  echo "== $(basename "$b")"
  "$b" --benchmark_format=console --benchmark_out="$out/$(basename "$b").json" --benchmark_out_format=json || status=1
done
python3 scripts/bench-ratios.py "$out"/*.json || status=1
rm -rf "$out"
exit $status
