#!/usr/bin/env bash
# Builds the optimised tree (build-release) and runs every benchmark in full; each compares one of
# our paths with an outside tool doing the same work in interleaved rounds. Ends with one table:
# path, our figure, the reference figure, the ratio (median and range of the rounds), goal, met.
#   bash scripts/bench.sh [--record] [name-filter]
# --record also writes each benchmark's output, with the machine it ran on and the machine's load
# before and after it, to bench/<name>.reference.txt (the reference runs kept beside the benchmarks).
# Only the benchmarks (those the filter names) are built. A benchmark that fails shows in the
# table as failed; the table ends with the load during the run (ratios against an outside tool
# shift when other work shares the cores: both sides are measured in the same rounds, but not with
# the same number of threads).
# On a machine other work shares, hold the run to a few cores so that our side and the outside tool
# (its child) get the same ones, e.g. taskset -c 4-7 bash scripts/bench.sh --record camera_live; the
# cores the run was held to are written with its load.
set -euo pipefail
cd "$(dirname "$0")/.."
RECORD=0
if [ "${1:-}" = "--record" ]; then RECORD=1; shift; fi
FILTER="${1:-}"
SETUP_NO_BUILD=1 bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARA_BENCH=ON >/dev/null
targets=$(ninja -C build-release -t targets all | grep -o '^bench_[A-Za-z0-9_]*' | grep -F -- "$FILTER" | sort -u)
# shellcheck disable=SC2086
cmake --build build-release -j"$(nproc)" --target $targets
export TESSARA_RESOURCES="$PWD/resources"
online=$(getconf _NPROCESSORS_ONLN)
allowed=$(grep Cpus_allowed_list /proc/self/status | cut -f2)
machine="$(uname -srm); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $online cores, run held to cores $allowed; $(date -u +%F)"
results=$(mktemp)
loads=$(mktemp)
trap 'rm -f "$results" "$loads"' EXIT
for bench in build-release/bench_*; do
  [ -x "$bench" ] || continue
  name=$(basename "$bench")
  case "$name" in *"$FILTER"*) ;; *) continue ;; esac
  echo "== $name"
  before=$(cut -d' ' -f1-3 /proc/loadavg)
  status=ok
  out=$("$bench" 2>&1) || status=failed
  after=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "$out" | grep -v '^RESULT' || true
  echo "$out" | grep '^RESULT' | tee -a "$results" || true
  if [ "$status" = failed ]; then
    echo "($name exited with an error)"
    printf 'RESULT\t%s\t-\t-\t-\t-\t-\t-\t-\tfailed\n' "$name" >> "$results"
  fi
  echo "load average (1, 5, 15 min) before: $before, after: $after"
  echo "$name: $before -> $after" >> "$loads"
  if [ "$RECORD" = 1 ]; then
    {
      echo "$name, Release build, $machine"
      echo "load average (1, 5, 15 min) before: $before, after: $after, on $online cores"
      echo
      echo "$out"
    } > "bench/${name#bench_}.reference.txt"
  fi
done
echo
echo "== summary ($machine)"
{ printf 'path\tours\treference\tunit\tratio\tmin\tmax\tgoal\tmet\n'; cut -f2- "$results"; } | column -t -s $'\t'
echo "load average during the runs (1, 5, 15 min, $online cores):"
sed 's/^/  /' "$loads"
