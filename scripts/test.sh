#!/usr/bin/env bash
# Builds and runs every test stage: the whole suite (and one short run of every benchmark) in one
# tree built with AddressSanitizer + UndefinedBehaviorSanitizer and assertions on, the threaded
# libraries' tests under ThreadSanitizer, then the bounded fuzz runs. Installs missing packages
# first. The optimised tree is scripts/bench.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."

RUN_START=$(date +%s)
# Each stage's wall time and the CPU time of its processes (children of this shell, from `times`),
# printed as a table at the end so a slow-down shows the day it lands.
STAGE_ROWS=()
STAGE_NAME=""
TIMES_FILE=$(mktemp); trap 'rm -f "$TIMES_FILE"' EXIT
cpu_seconds() {  # user + system seconds of finished children; `times` must run in this shell itself
  times > "$TIMES_FILE"
  CPU_NOW=$(tail -1 "$TIMES_FILE" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] } printf "%.0f", t }')
}
stage_end() {
  [ -n "$STAGE_NAME" ] || return 0
  local now cpu
  now=$(date +%s); cpu_seconds; cpu=$CPU_NOW
  STAGE_ROWS+=("$(printf '%-58s %7ss %8ss' "$STAGE_NAME" $((now - STAGE_WALL0)) $((cpu - STAGE_CPU0)))")
  STAGE_NAME=""
}
stage() {
  stage_end
  echo "== $1 ($(date +%T))"
  STAGE_NAME="$1"; STAGE_WALL0=$(date +%s); cpu_seconds; STAGE_CPU0=$CPU_NOW
}
# What ninja itself recorded for the steps a build ran: their count, summed and longest duration.
# A fresh tree has no log yet (and pipefail would turn the missing file into a failed run).
ninja_mark() { NINJA_LINES=0; [ -f "$1/.ninja_log" ] && NINJA_LINES=$(wc -l < "$1/.ninja_log"); return 0; }
ninja_note() {
  local note
  [ -f "$1/.ninja_log" ] || { STAGE_ROWS+=("  ninja: no log"); return 0; }
  note=$(tail -n +$((NINJA_LINES + 1)) "$1/.ninja_log" | awk -F'\t' '!/^#/ { n++; d = ($2 - $1) / 1000; s += d; if (d > m) { m = d; f = $4 } }
    END { if (n) printf "%d steps, %.0f s summed, longest %.0f s (%s)", n, s, m, f; else printf "nothing to build" }')
  STAGE_ROWS+=("  ninja: $note")
}
stage_table() {
  stage_end
  local total=$(( $(date +%s) - RUN_START ))
  echo "== stage times on $(nproc) cores (wall, CPU of the stage's processes)"
  printf '%s\n' "${STAGE_ROWS[@]}"
  printf '%-58s %7ss\n' "total" "$total"
  # CI stops a run at 90 minutes; warn well before a landing is refused for time.
  if [ "$total" -gt 2700 ]; then
    echo "WARNING: the test run took $((total / 60)) minutes, past the 45-minute mark (CI's limit is 90)"
  fi
}

# An entry without a committed time starts last, after the long ones it should have run beside, and
# entries are renamed when the suites packed into them change: say so, and how to write them anew.
cost_check() {  # tree, committed file, the stage's own choice of tests
  local missing
  missing=$(bash scripts/test-costs.sh --missing "$@")
  if [ "$missing" -gt 0 ]; then
    STAGE_ROWS+=("  $missing entries of $1 have no time in $2: bash scripts/test-costs.sh $1 $2$(printf ' %q' "${@:3}")")
  fi
}

stage "set-up (packages)"
SETUP_NO_BUILD=1 bash scripts/setup.sh
JOBS=$(nproc)
# One test program per core, and at least four. Many tests wait on their peers, but the live-video
# ones keep a core busy decoding and drawing under the sanitizers, and the real-time bounds they
# wait with only hold while they get it: on a machine whose cores give less than they say, two or
# three programs per core of eight made some of them miss their bounds, while one per core passed.
# On two cores one per core left them a third idle (the setup wizard's and sign-in tests wait on
# their peers most of their time): four at a time took 15 minutes where two took 24, and passed.
# The run check and the browser walks hold a place for five and three minutes while they mostly
# wait on their programs: on two cores four places left the cores 30 % idle; five took 60 s less.
# A sanitizer test program takes up to about a gigabyte, so memory caps them too.
TEST_JOBS=$(( JOBS > 4 ? JOBS : 5 ))
MEM_GB=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
if [ "${MEM_GB:-0}" -ge 2 ] && [ "$TEST_JOBS" -gt "$MEM_GB" ]; then TEST_JOBS=$MEM_GB; fi
export CTEST_OUTPUT_ON_FAILURE=1

# The checking trees compile with clang, which builds this code at the same optimisation in about
# two thirds of GCC's time (the optimised tree and scripts/run.sh's stay with GCC, so both compilers
# see every file). They keep line tables only, all a sanitizer report needs, and are built in unity
# batches (cmake/UnityGuard.cmake) of up to 16 files: against 8, a cold build of the largest
# libraries and test programs took 12 % less CPU. The guard keeps apart only files that define the
# same file-local name, and such names are kept apart in the code (83 units; 164 before they were),
# at the price of recompiling up to 16 files after a one-file change.
CHECK_TREE=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARA_UNITY=ON -DTESSARA_UNITY_BATCH=16)
CHECK_CXX=""
CHECK_DEBUG="-g1"
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  CHECK_CXX=clang++
  CHECK_TREE+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  CHECK_DEBUG="-gline-tables-only"
fi
fresh_tree() {  # a tree made before with another compiler is made anew, not half reconfigured
  if [ -n "$CHECK_CXX" ] && [ -f "$1/CMakeCache.txt" ] &&
     ! grep -q "^CMAKE_CXX_COMPILER:FILEPATH=.*/$CHECK_CXX\$" "$1/CMakeCache.txt"; then
    rm -rf "$1"
  fi
}

stage "build with AddressSanitizer + UndefinedBehaviorSanitizer"
fresh_tree build-asan
# The test programs' own sources at -O0: the test bodies are long and cheap to run, while the modules
# and peers they drive keep -O1. The pages and the app at -O0 too: their compile took 974 s at -O1
# and 516 at -O0 (two cores, one day), and the whole suite's CPU stayed within its day-to-day spread
# (the modules at -O0 cost the suite more than their compile saved: they decode, parse and draw).
cmake -S . -B build-asan "${CHECK_TREE[@]}" -DTESSARA_SANITIZE=ON -DTESSARA_TEST_CODE_FLAGS=-O0 \
  -DTESSARA_PAGE_CODE_FLAGS=-O0 \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 $CHECK_DEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 $CHECK_DEBUG" >/dev/null
ninja_mark build-asan
cmake --build build-asan -j"$JOBS"
stage_end; ninja_note build-asan
# The code that runs threads of its own is also checked for data races.
TSAN_TARGETS=()
for dir in platform/foundation platform/media platform/net libs/tunnel libs/myConnectionModule libs/tessaraCameraModule \
           libs/tunnelWorker libs/tessaraWCPModule libs/ble libs/recording libs/TessaraServiceIntegrator; do
  [ -d "tests/$dir" ] && TSAN_TARGETS+=("test_${dir//\//_}")
done
labels=$(IFS='|'; echo "^(${TSAN_TARGETS[*]})\$")
configure_tsan() {
  fresh_tree build-tsan
  # The test sources at -O0 here too: they compiled in 697 CPU-s instead of 924 (ccache off) and the
  # tests ran as long, save the media tests, which keep -O2 (cmake/Modules.cmake says why).
  cmake -S . -B build-tsan "${CHECK_TREE[@]}" -DTESSARA_TEST_CODE_FLAGS=-O0 -DTESSARA_TSAN=ON -DTESSARA_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $CHECK_DEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 $CHECK_DEBUG" >/dev/null
}
build_tsan() { cmake --build build-tsan -j"$JOBS" --target "${TSAN_TARGETS[@]}"; }

stage "tests and one short run of each benchmark"
# While the suite runs, the thread-checking tree and the fuzz targets are built beside it at the
# lowest priority: the suite's programs wait on their peers for part of their time, and the builds
# take only what the tests leave idle (on two cores they used to add 50 s after the suite). What the
# builds take is not counted in the suite's row but in rows of their own. A build that fails here is
# run again in its own stage below, which shows the error. Only where the suite runs more programs
# than there are cores (on eight cores, one program per core, the builds beside it made the suite
# 88 s slower: every core busy makes this machine's page faults and TLB flushes dearer) and with
# memory for both at once.
BESIDE_PID=""
BESIDE_ROWS=$(mktemp)
trap 'rm -f "$TIMES_FILE" "$BESIDE_ROWS" "$BESIDE_ROWS.tsan-built"; [ -z "$BESIDE_PID" ] || kill -- "-$BESIDE_PID" 2>/dev/null || true' EXIT
if [ "$TEST_JOBS" -gt "$JOBS" ] && [ "${MEM_GB:-0}" -ge $((TEST_JOBS + JOBS)) ]; then
  ninja_mark build-tsan
  set -m  # its own process group, so a failed suite stops the whole build at once
  (
    renice -n 19 -p "$BASHPID" >/dev/null
    TIMES_FILE=$(mktemp)
    row() {  # name, wall start, CPU start
      local now; now=$(date +%s); cpu_seconds
      printf '  %-56s %7ss %8ss\n' "$1" $((now - $2)) $((CPU_NOW - $3)) >> "$BESIDE_ROWS"
    }
    w=$(date +%s); cpu_seconds; c=$CPU_NOW
    if [ ${#TSAN_TARGETS[@]} -gt 0 ]; then
      if configure_tsan && build_tsan; then : > "$BESIDE_ROWS.tsan-built"; fi
      row "beside them: build with ThreadSanitizer" "$w" "$c"
      ninja_note build-tsan; printf '%s\n' "${STAGE_ROWS[-1]}" >> "$BESIDE_ROWS"
    fi
    w=$(date +%s); cpu_seconds; c=$CPU_NOW
    if [ -x fuzz/run.sh ]; then
      bash fuzz/run.sh --build-only || true
      row "beside them: build of the fuzz targets" "$w" "$c"
    fi
    rm -f "$TIMES_FILE"
  ) > build-asan/build-beside.log 2>&1 < /dev/null &
  BESIDE_PID=$!
  set +m
fi
SUITE_STATUS=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$TEST_JOBS" --timeout 600 || SUITE_STATUS=$?
[ "$SUITE_STATUS" -eq 0 ] || exit "$SUITE_STATUS"
BESIDE_CPU=0
if [ -n "$BESIDE_PID" ]; then
  wait "$BESIDE_PID" || true
  BESIDE_PID=""
  BESIDE_CPU=$(awk '/beside them:/ { sub(/s$/, "", $NF); t += $NF } END { printf "%d", t }' "$BESIDE_ROWS")
fi
# The builds beside the suite were reaped inside its stage: their CPU is theirs, not the suite's.
STAGE_CPU0=$((STAGE_CPU0 + BESIDE_CPU))
stage_end; cost_check build-asan tests/ctest-costs.txt
while IFS= read -r line; do STAGE_ROWS+=("$line"); done < "$BESIDE_ROWS"

if [ ${#TSAN_TARGETS[@]} -gt 0 ]; then
  echo "== ThreadSanitizer targets: ${TSAN_TARGETS[*]}"
  stage "build with ThreadSanitizer"
  ninja_mark build-tsan
  # Configured just now beside the suite, with these same settings, unless that build failed.
  [ -f "$BESIDE_ROWS.tsan-built" ] || configure_tsan
  build_tsan
  stage_end; ninja_note build-tsan
  stage "tests under ThreadSanitizer"
  # They wait on their peers too (two at a time on two cores kept one of them busy): as many at a
  # time as the sanitizer suite.
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1 \
    ctest --test-dir build-tsan -j"$TEST_JOBS" --timeout 600 -L "$labels"
  stage_end; cost_check build-tsan tests/ctest-costs-tsan.txt -L "$labels"
fi

if [ -x fuzz/run.sh ]; then
  stage "bounded fuzz runs"
  bash fuzz/run.sh 15
fi
stage_table
echo "== all test stages passed"
