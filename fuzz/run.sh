#!/usr/bin/env bash
# Builds the stream-parser fuzz target with clang (libFuzzer, ASan, UBSan) and runs it for a bounded
# time (seconds, default 20) from the checked-in seed corpus. Exit status 0 when nothing was found.
#   bash fuzz/run.sh [seconds]        build directory: $FUZZ_BUILD_DIR or build-fuzz
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_TO_RUN="${1:-20}"

cmake -S "$ROOT/fuzz" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" >/dev/null

# New inputs go to a scratch corpus; the checked-in seeds stay as they are.
WORK="$BUILD/corpus/stream_parser"
mkdir -p "$WORK" "$BUILD/artifacts"
"$BUILD/stream_parser_fuzzer" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/" "$WORK" "$ROOT/fuzz/seeds/stream_parser"

# The device module list conversion, from its own seeds, for the same bounded time.
WORK="$BUILD/corpus/module_list"
mkdir -p "$WORK"
"$BUILD/module_list_fuzzer" -max_total_time="$SECONDS_TO_RUN" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/" "$WORK" "$ROOT/fuzz/seeds/module_list"

# The sign-in redirect's Location with the host rule, and the portal's answers, from their seeds.
for target in redirect_query portal_answer; do
  WORK="$BUILD/corpus/$target"
  mkdir -p "$WORK"
  "$BUILD/${target}_fuzzer" -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/" "$WORK" "$ROOT/fuzz/seeds/$target"
done
