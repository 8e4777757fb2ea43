#!/usr/bin/env bash
# Builds the optimised tree (build-release) and runs every benchmark in full; each prints its
# figures beside the outside tool it is compared with, and the ratio with its spread.
#   bash scripts/bench.sh [name-filter]
set -euo pipefail
cd "$(dirname "$0")/.."
SETUP_NO_BUILD=1 bash scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARA_BENCH=ON >/dev/null
cmake --build build-release -j"$(nproc)"
export TESSARA_RESOURCES="$PWD/resources"
for bench in build-release/bench_*; do
  [ -x "$bench" ] || continue
  case "$bench" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $(basename "$bench")"
  "$bench"
done
