#!/usr/bin/env bash
# Runs tessara headless against the simulated home network on 127.0.0.1 and leaves the screens it
# reaches as numbered PNG files in a new run folder (after scripts/setup.sh):
#   scripts/run.sh [--tablet] [--stop-cloud] [--open-url <url>] [--push <json payload>]
#   scripts/run.sh --serve [--tablet]
# --serve shows the application's window in a browser page instead: it prints the address to open
# and runs until Ctrl-C.
# --stop-cloud starts the network with the cloud down (the run then ends at the sign-in).
# Builds the optimised tree "build" if needed (TESSARA_BUILD_DIR names another; TESSARA_NO_BUILD=1
# skips building); run folders go under runs/ (TESSARA_RUN_ROOT). Whatever it started it stops,
# by PID, on exit, failure or Ctrl-C.
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD=${TESSARA_BUILD_DIR:-build}
ROOT=${TESSARA_RUN_ROOT:-$PWD/runs}
APP_ARGS=()
HOME_ARGS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --tablet | --serve) APP_ARGS+=("$1") ;;
    --stop-cloud) HOME_ARGS+=("$1") ;;
    --open-url | --push)
      [ $# -ge 2 ] || { echo "usage: scripts/run.sh $1 <value>" >&2; exit 2; }
      APP_ARGS+=("$1" "$2")
      shift ;;
    *) echo "usage: scripts/run.sh [--tablet] [--stop-cloud] [--open-url <url>] [--push <json payload>] | --serve [--tablet]" >&2; exit 2 ;;
  esac
  shift
done

not_built() { echo "tessara: not built${1:+ (see $1)}: run scripts/setup.sh"; exit 1; }
if [ "${TESSARA_NO_BUILD:-0}" != "1" ]; then
  command -v cmake >/dev/null && command -v ninja >/dev/null || not_built
  mkdir -p "$BUILD" || not_built
  LOG="$BUILD/run-build.log"
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$LOG" 2>&1 || not_built "$LOG"
  fi
  cmake --build "$BUILD" --target tessara tessara-home >>"$LOG" 2>&1 || not_built "$LOG"
fi
[ -x "$BUILD/tessara" ] && [ -x "$BUILD/tessara-home" ] || not_built

RUN="$ROOT/run-$(date -u +%Y%m%d-%H%M%S)-$$"
mkdir -p "$RUN" || { echo "tessara: cannot make the run folder $RUN"; exit 1; }
echo "run folder: $RUN"

PIDS=()
stop_started() {
  local pid
  for pid in "${PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${PIDS[@]}"; do
    wait "$pid" 2>/dev/null
  done
  PIDS=()
}
trap stop_started EXIT
trap 'stop_started; exit 130' INT
trap 'stop_started; exit 143' TERM

"$BUILD/tessara-home" "$RUN" "${HOME_ARGS[@]}" >"$RUN/home.log" 2>&1 &
HOME_PID=$!
PIDS+=("$HOME_PID")
echo "$HOME_PID" >"$RUN/pids"
# Ready when it has written where its peers are (or gone).
for _ in $(seq 1 300); do
  [ -s "$RUN/home.json" ] && break
  kill -0 "$HOME_PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$RUN/home.json" ]; then
  echo "tessara: the home network did not start (see $RUN/home.log)"
  exit 1
fi

# OpenAL Soft opens no output on a machine without a sound card unless told to use its null device.
ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}" TESSARA_HOME="$RUN" "$BUILD/tessara" "${APP_ARGS[@]}" 2>"$RUN/tessara.log" &
APP_PID=$!
PIDS+=("$APP_PID")
echo "$APP_PID" >>"$RUN/pids"
wait "$APP_PID"
status=$?
PIDS=("$HOME_PID")
echo "run folder: $RUN"
exit "$status"
