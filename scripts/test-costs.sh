#!/usr/bin/env bash
# Writes the committed test times that a fresh tree starts from, out of a tree's own last runs:
#   bash scripts/test-costs.sh build-asan tests/ctest-costs.txt
#   bash scripts/test-costs.sh build-tsan tests/ctest-costs-tsan.txt -L '<the stage's labels>'
# or, with --missing first, prints how many of the tree's entries the file has no time for.
# CTest starts the longest entries first only when it knows their times, and an entry's name changes
# when the suites packed into it change (cmake/SuiteTests.cmake), so the file is written anew when
# scripts/test.sh reports entries without a time. Times taken on two cores order the run best there.
set -euo pipefail
missing_only=0
[ "${1:-}" != --missing ] || { missing_only=1; shift; }
tree=${1:?tree}; out=${2:?committed file}; shift 2  # the rest chooses tests as ctest's -L or -R would
entries() {  # the tree's entries that were built, one name a line, sorted
  ctest --test-dir "$tree" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p' | sed 's/ *$//' | { grep -v ':NOT_BUILT$' || true; } |
    sort -u
}
if [ "$missing_only" -eq 1 ]; then
  entries "$@" | comm -23 - <(cut -d' ' -f1 "$out" | sort -u) | wc -l
  exit 0
fi
data="$tree/Testing/Temporary/CTestCostData.txt"
[ -f "$data" ] || { echo "no test times in $tree yet: run its tests first" >&2; exit 1; }
entries "$@" > "$out.names"
# The times stop at the "---" line; below it CTest lists the tests that failed last.
awk 'NR == FNR { want[$0] = 1; next } /^---/ { exit } ($1 in want) && NF == 3 { print $1, 1, $3 }' \
  "$out.names" "$data" | sort > "$out.new"
missing=$(cut -d' ' -f1 "$out.new" | comm -13 - "$out.names" | wc -l)
rm -f "$out.names"; mv "$out.new" "$out"
echo "$(wc -l < "$out") entries written to $out; $missing without a time in $tree"
