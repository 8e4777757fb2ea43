#!/usr/bin/env bash
# Builds the optimised tree (build-release) and runs every benchmark in full; each compares one of
# our paths with an outside tool doing the same work in interleaved rounds. Ends with one table:
# path, our figure, the reference figure, the ratio (median and range of the rounds), goal, met.
#   bash scripts/bench.sh [--record] [name-filter]
# --record also writes each benchmark's output, with the machine it ran on, to
# bench/<name>.reference.txt (the reference runs kept beside the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
RECORD=0
if [ "${1:-}" = "--record" ]; then RECORD=1; shift; fi
FILTER="${1:-}"
SETUP_NO_BUILD=1 bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARA_BENCH=ON >/dev/null
cmake --build build-release -j"$(nproc)"
export TESSARA_RESOURCES="$PWD/resources"
machine="$(uname -srm); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(nproc) cores; $(date -u +%F)"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for bench in build-release/bench_*; do
  [ -x "$bench" ] || continue
  name=$(basename "$bench")
  case "$name" in *"$FILTER"*) ;; *) continue ;; esac
  echo "== $name"
  out=$("$bench" 2>&1) || echo "($name exited with an error)"
  echo "$out" | grep -v '^RESULT' || true
  echo "$out" | grep '^RESULT' | tee -a "$results" || true
  if [ "$RECORD" = 1 ]; then
    { echo "$name, Release build, $machine"; echo; echo "$out"; } > "bench/${name#bench_}.reference.txt"
  fi
done
echo
echo "== summary ($machine)"
{ printf 'path\tours\treference\tunit\tratio\tmin\tmax\tgoal\tmet\n'; cut -f2- "$results"; } | column -t -s $'\t'
