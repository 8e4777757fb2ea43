#!/usr/bin/env bash
# Builds and runs every test stage: the whole suite (and one short run of every benchmark) in one
# tree built with AddressSanitizer + UndefinedBehaviorSanitizer and assertions on, the threaded
# libraries' tests under ThreadSanitizer, then the bounded fuzz runs. Installs missing packages
# first. The optimised tree is scripts/bench.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."

SETUP_NO_BUILD=1 bash scripts/setup.sh
JOBS=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
stage() { echo "== $1 ($(date +%T))"; }

stage "build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build build-asan -j"$JOBS"
stage "tests and one short run of each benchmark"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$JOBS" --timeout 600

# The code that runs threads of its own is also checked for data races.
TSAN_TARGETS=()
for dir in platform/foundation platform/media platform/net libs/tunnel libs/myConnectionModule libs/tessaraCameraModule \
           libs/tunnelWorker libs/tessaraWCPModule libs/ble libs/recording libs/TessaraServiceIntegrator; do
  [ -d "tests/$dir" ] && TSAN_TARGETS+=("test_${dir//\//_}")
done
if [ ${#TSAN_TARGETS[@]} -gt 0 ]; then
  stage "tests under ThreadSanitizer: ${TSAN_TARGETS[*]}"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_TSAN=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1" -DTESSARA_BENCH=OFF >/dev/null
  cmake --build build-tsan -j"$JOBS" --target "${TSAN_TARGETS[@]}"
  labels=$(IFS='|'; echo "^(${TSAN_TARGETS[*]})\$")
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1 \
    ctest --test-dir build-tsan -j"$JOBS" --timeout 600 -L "$labels"
fi

if [ -x fuzz/run.sh ]; then
  stage "bounded fuzz runs"
  bash fuzz/run.sh 15
fi
stage "all test stages passed"
