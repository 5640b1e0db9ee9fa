#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build: first each seed and regression input once (any crash
# fails), then coverage-guided fuzzing for SECONDS each, JOBS harnesses at a time. New inputs
# go to BUILD/fuzz/corpus/<harness>, crashes to BUILD/fuzz/artifacts/.
#   scripts/run-fuzz.sh BUILD SECONDS [JOBS]
set -euo pipefail

BUILD=${1:?usage: run-fuzz.sh BUILD SECONDS [JOBS]}
SECONDS_EACH=${2:?usage: run-fuzz.sh BUILD SECONDS [JOBS]}
JOBS=${3:-4}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$BUILD" && pwd)
SEEDS=$BUILD/fuzz/seeds
export ROOT BUILD SEEDS SECONDS_EACH
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

harnesses=()
for exe in "$BUILD"/tests/fuzz/fuzz_*; do
  name=$(basename "$exe")
  name=${name#fuzz_}
  [ "$name" = seeds ] && continue
  harnesses+=("$name")
done
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run-fuzz: no harnesses under $BUILD/tests/fuzz" >&2
  exit 1
fi

run_one() {
  local name=$1
  local exe=$BUILD/tests/fuzz/fuzz_$name
  local log=$BUILD/fuzz/logs/$name.log
  local corpus=$BUILD/fuzz/corpus/$name
  mkdir -p "$corpus" "$BUILD/fuzz/artifacts" "$(dirname "$log")"
  local dirs=()
  for d in "$SEEDS/$name" "$ROOT/tests/fuzz/regressions/$name"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  local files=()
  if [ ${#dirs[@]} -gt 0 ]; then
    mapfile -t files < <(find "${dirs[@]}" -type f ! -name '*.stamp' ! -name 'README*' | sort)
  fi
  # Stdout is closed: some decoders print their progress. Each input has a time and memory bound;
  # one allocation above 1 GiB is a fault (no game file needs it).
  local common=(-close_fd_mask=1 -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=1024 -artifact_prefix="$BUILD/fuzz/artifacts/$name-")
  if [ ${#files[@]} -gt 0 ] && ! "$exe" "${common[@]}" "${files[@]}" >"$log" 2>&1; then
    echo "FAIL $name: a seed or regression input fails (log: $log)"
    tail -n 30 "$log"
    return 1
  fi
  if ! "$exe" "${common[@]}" -max_total_time="$SECONDS_EACH" -print_final_stats=1 "$corpus" "${dirs[@]}" \
      >>"$log" 2>&1; then
    echo "FAIL $name: fuzzing found a fault (log: $log; inputs in $BUILD/fuzz/artifacts)"
    tail -n 40 "$log"
    return 1
  fi
  echo "ok   $name: ${#files[@]} inputs replayed, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') runs in ${SECONDS_EACH}s"
}
export -f run_one

printf '%s\n' "${harnesses[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {}
