#!/usr/bin/env bash
# Every screen of the gallery (ui-render --list), on a phone and on a tablet, passes the layout
# check: no cut or overlapping text, nothing outside the screen or its scroll content, readable
# contrast, touch targets of 44×44 points, save what resources/layout-allow.json holds with its
# reason. A screen added to a gallery is checked here without further work.
#   tests/tools/ui-render/layout_check.sh <ui-render program>
set -uo pipefail
RENDER="$1"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
screens=$("$RENDER" --list) || { echo "FAIL: ui-render --list"; exit 1; }
[ -n "$screens" ] || { echo "FAIL: ui-render --list names no screen"; exit 1; }
failures=0
checked=0
for screen in $screens; do
  for idiom in phone tablet; do
    args=("$screen" --check -o "$OUT/$screen-$idiom.png")
    [ "$idiom" = tablet ] && args+=(--tablet)
    if ! out=$(cd "$OUT" && "$RENDER" "${args[@]}" 2>&1); then
      echo "$out" | grep -v "^$OUT/"
      failures=$((failures + 1))
    fi
    checked=$((checked + 1))
  done
done
echo "$checked screens checked, $failures with findings"
[ "$failures" -eq 0 ]
