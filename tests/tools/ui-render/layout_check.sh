#!/usr/bin/env bash
# Every screen of the gallery (ui-render --list), on a phone and on a tablet, passes the layout
# check: no cut or overlapping text, nothing outside the screen or its scroll content, readable
# contrast, touch targets of 44×44 points, save what resources/layout-allow.json holds with its
# reason. A screen added to a gallery is checked here without further work.
#   tests/tools/ui-render/layout_check.sh <ui-render program>
set -uo pipefail
RENDER="$(realpath "$1")"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
screens=$("$RENDER" --list) || { echo "FAIL: ui-render --list"; exit 1; }
[ -n "$screens" ] || { echo "FAIL: ui-render --list names no screen"; exit 1; }
# A batch of screens is one program that draws each in a child forked from it (as fresh as a program
# of its own): a sanitizer build spends about a third of a second of CPU starting, which paid once
# per screen was most of this check's time. The batches run side by side on every core, or the check
# outgrows its time as galleries grow; they are small enough to keep every core busy to the end.
PER_BATCH=16
check_batch() {
  local idiom="$1" n="$2" out
  shift 2
  local args=("$@" --check -d "$OUT")
  [ "$idiom" = tablet ] && args+=(--tablet)
  if ! out=$(cd "$OUT" && "$RENDER" "${args[@]}" 2>&1); then
    echo "$out" | grep -v "^$OUT/" > "$OUT/batch-$idiom-$n.failed"
  fi
  return 0
}
export -f check_batch
export RENDER OUT
batches() {  # lines of "<idiom> <batch number> <screen>..."
  local idiom n=0 line count
  for idiom in phone tablet; do
    line="" count=0
    for screen in $screens; do
      line+=" $screen" count=$((count + 1))
      if [ "$count" -eq "$PER_BATCH" ]; then
        echo "$idiom $n$line"; n=$((n + 1)); line="" count=0
      fi
    done
    [ "$count" -gt 0 ] && { echo "$idiom $n$line"; n=$((n + 1)); }
  done
  return 0
}
batches | xargs -P "$(nproc)" -L 1 bash -c 'check_batch "$@"' _
checked=$(( $(echo "$screens" | wc -w) * 2 ))
drawn=$(find "$OUT" -name '*.png' | wc -l)
failures=0
for f in "$OUT"/*.failed; do
  [ -e "$f" ] || continue
  cat "$f"
  # A batch names each screen that failed; one that could not run at all counts once.
  n=$(grep -cE '^(phone|tablet)/[^:]*: (failed|ended by a signal)$' "$f")
  failures=$((failures + (n > 0 ? n : 1)))
done
echo "$checked screens checked, $drawn drawn, $failures with findings"
[ "$failures" -eq 0 ] && [ "$drawn" -eq "$checked" ]
