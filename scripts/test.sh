#!/usr/bin/env bash
# Builds and runs every test: the normal build (tests and a short run of each benchmark), then the
# same tests under AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded libraries'
# tests under ThreadSanitizer, then the bounded fuzz runs. Installs missing packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

SETUP_NO_BUILD=1 bash scripts/setup.sh
JOBS=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
echo "== tests"
ctest --test-dir build -j"$JOBS" --timeout 300

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_SANITIZE=ON -DTESSARA_BENCH=OFF
cmake --build build-asan -j"$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$JOBS" --timeout 600

# The code that runs threads of its own is also checked for data races.
TSAN_TARGETS=()
for dir in platform/foundation libs/tunnel libs/tessaraCameraModule; do
  [ -d "tests/$dir" ] && TSAN_TARGETS+=("test_${dir//\//_}")
done
if [ ${#TSAN_TARGETS[@]} -gt 0 ]; then
  echo "== tests under ThreadSanitizer: ${TSAN_TARGETS[*]}"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_TSAN=ON -DTESSARA_BENCH=OFF
  cmake --build build-tsan -j"$JOBS" --target "${TSAN_TARGETS[@]}"
  labels=$(IFS='|'; echo "^(${TSAN_TARGETS[*]})\$")
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan -j"$JOBS" --timeout 600 -L "$labels"
fi

if [ -x fuzz/run.sh ]; then
  echo "== bounded fuzz runs"
  bash fuzz/run.sh
fi
echo "== all test stages passed"
