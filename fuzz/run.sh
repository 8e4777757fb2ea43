#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a bounded time
# (seconds, default 20) from its checked-in seed corpus. Exit status 0 when nothing was found.
#   bash fuzz/run.sh [seconds]        build directory: $FUZZ_BUILD_DIR or build-fuzz
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_TO_RUN="${1:-20}"

cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" > "$BUILD/build.log" 2>&1 || { tail -40 "$BUILD/build.log" >&2; exit 1; }

# Every target has a seed folder of its name (fuzz/seeds/<name> for <name>_fuzzer). New inputs go
# to a scratch corpus per target; the checked-in seeds stay as they are.
mkdir -p "$BUILD/artifacts"
for seeds in "$ROOT"/fuzz/seeds/*/; do
  target=$(basename "$seeds")
  [ -x "$BUILD/${target}_fuzzer" ] || { echo "no fuzz target for seeds $target" >&2; exit 1; }
  WORK="$BUILD/corpus/$target"
  mkdir -p "$WORK"
  echo "== fuzz $target (${SECONDS_TO_RUN}s)"
  log="$BUILD/artifacts/$target.log"
  if ! "$BUILD/${target}_fuzzer" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/" "$WORK" "$seeds" >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "fuzz target $target found a fault (inputs in $BUILD/artifacts)" >&2
    exit 1
  fi
  grep -E "^stat::(number_of_executed_units|new_units_added)" "$log" || true
done
