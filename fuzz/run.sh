#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for a bounded time
# (seconds, default 20) from its checked-in seed corpus. Exit status 0 when nothing was found.
#   bash fuzz/run.sh [seconds]        build directory: $FUZZ_BUILD_DIR or build-fuzz
#   bash fuzz/run.sh --build-only     builds the targets and runs nothing
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_TO_RUN="${1:-20}"

# Configured once: the tree's own build files run CMake again when fuzz/CMakeLists.txt changes.
[ -f "$BUILD/build.ninja" ] ||
  cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" > "$BUILD/build.log" 2>&1 || { tail -40 "$BUILD/build.log" >&2; exit 1; }
[ "$SECONDS_TO_RUN" != --build-only ] || exit 0

# Every target has a seed folder of its name (fuzz/seeds/<name> for <name>_fuzzer). New inputs go
# to a scratch corpus per target; the checked-in seeds stay as they are. Each fuzzer runs on one
# core, so the targets run side by side, one per core: each still gets its whole time.
mkdir -p "$BUILD/artifacts"
targets=()
for seeds in "$ROOT"/fuzz/seeds/*/; do
  target=$(basename "$seeds")
  [ -x "$BUILD/${target}_fuzzer" ] || { echo "no fuzz target for seeds $target" >&2; exit 1; }
  targets+=("$target")
done
fuzz_one() {
  local target=$1 work="$BUILD/corpus/$1" log="$BUILD/artifacts/$1.log"
  mkdir -p "$work"
  if "$BUILD/${target}_fuzzer" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/" "$work" "$ROOT/fuzz/seeds/$target/" >"$log" 2>&1; then
    echo ok >"$log.status"
  else
    echo failed >"$log.status"
  fi
}
export -f fuzz_one
export BUILD ROOT SECONDS_TO_RUN
rm -f "$BUILD"/artifacts/*.log.status
echo "== fuzz ${#targets[@]} targets, ${SECONDS_TO_RUN}s each, $(nproc) at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$1"' _ {}
found=0
for target in "${targets[@]}"; do
  log="$BUILD/artifacts/$target.log"
  echo "== fuzz $target"
  if [ "$(cat "$log.status" 2>/dev/null)" != ok ]; then
    tail -40 "$log" >&2
    echo "fuzz target $target found a fault (inputs in $BUILD/artifacts)" >&2
    found=1
    continue
  fi
  grep -E "^stat::(number_of_executed_units|new_units_added)" "$log" || true
done
exit "$found"
