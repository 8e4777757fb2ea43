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
# Screens are independent processes: they run side by side on every core, or the check outgrows
# its time as galleries grow.
check_one() {
  local screen="$1" idiom="$2" args out
  args=("$screen" --check -o "$OUT/$screen-$idiom.png")
  [ "$idiom" = tablet ] && args+=(--tablet)
  if ! out=$(cd "$OUT" && "$RENDER" "${args[@]}" 2>&1); then
    echo "$out" | grep -v "^$OUT/" > "$OUT/$screen-$idiom.failed"
  fi
  return 0
}
export -f check_one
export RENDER OUT
for screen in $screens; do printf '%s phone\n%s tablet\n' "$screen" "$screen"; done |
  xargs -P "$(nproc)" -n 2 bash -c 'check_one "$0" "$1"'
checked=$(( $(echo "$screens" | wc -w) * 2 ))
failures=0
for f in "$OUT"/*.failed; do
  [ -e "$f" ] || continue
  cat "$f"
  failures=$((failures + 1))
done
echo "$checked screens checked, $failures with findings"
[ "$failures" -eq 0 ]
