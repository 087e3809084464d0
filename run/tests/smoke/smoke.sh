#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real install finisher under Xvfb and checks from outside what a
# user sees: the window centred with its banner; after "Pokračovať =>" the
# test window, a speck, about ten seconds later and not before; the success
# box about thirty seconds after the click, with the first window gone; the
# program's end when the box is closed. With --expect-entry (an installed
# program, whose desktop entry exists) the entry must also reach the user's menu.
# Usage: smoke.sh [--expect-entry] PROGRAM_FOLDER BANNER_ARTWORK ARTIFACT_FOLDER
set -euo pipefail

expect_entry=0
if [ "${1:-}" = --expect-entry ]; then
    expect_entry=1
    shift
fi
PROGRAM_DIR=$1
ARTWORK=$2
ARTIFACTS=$3
WORK=$(mktemp -d)
mkdir -p "$ARTIFACTS"
rm -f "$ARTIFACTS/failure.png"
. "$(dirname "$0")/../../../viewer/tests/smoke/lib.sh"
trap 'stop_everything; rm -rf "$WORK"' EXIT

start_x_server
isolate_settings
export XDG_DATA_HOME="$WORK/data"

screen_w=1280 screen_h=1024
form_x=$(((screen_w - 498) / 2)) form_y=$(((screen_h - 356) / 2))
title_pattern='Pelkar Installer 2\.0 - \[Záverečné nastavenia\]'

"$PROGRAM_DIR/run" >"$ARTIFACTS/run.log" 2>&1 &
PROGRAM_PID=$!

wait_for_window "^$form_x $form_y 498 356 $title_pattern\$" 15000 ||
    fail "no 498 x 356 installer window at ($form_x, $form_y)"
sleep 0.5 # let the first paint land
import -window root "$WORK/screen.png"
cp "$WORK/screen.png" "$ARTIFACTS/instructions.png"
convert "$WORK/screen.png" -crop "163x312+$form_x+$form_y" +repage "$WORK/banner-seen.png"
difference=$(pixel_difference "$WORK/banner-seen.png" "$ARTWORK")
[ "$difference" = "0" ] || fail "the banner shows other pixels than its artwork ($difference differ)"

# "Pokračovať =>": Picture1 at (0, 312), the button at (304, 11) inside it, 89 x 25.
MAIN_X=$form_x MAIN_Y=$form_y
click_window $((304 + 44)) $((312 + 11 + 12))
clicked=$(now_ms)
import -window root "$ARTIFACTS/status.png"

# Its caption is empty; the X title then falls back to the program's name.
speck='^[0-9-]+ [0-9-]+ 2 2 '
while [ "$(now_ms)" -lt $((clicked + 9000)) ]; do
    if visible_windows | grep -Eq "$speck"; then
        fail "the test window appeared $(($(now_ms) - clicked)) ms after the click"
    fi
    sleep 0.1
done
wait_for_window "$speck" 8000 || fail "no 2 x 2 test window 17 s after the click"
echo "test window shown $(($(now_ms) - clicked)) ms after the click"

box=$(wait_for_title "Testovanie runtime knižníc" 35000) || fail "no success box 44 s after the click"
elapsed=$(($(now_ms) - clicked))
echo "success box shown $elapsed ms after the click"
[ "$elapsed" -ge 29000 ] || fail "the success box came after $elapsed ms, before 30 s"
window_shot "$box" "$ARTIFACTS/success-box.png"
import -window root "$ARTIFACTS/success.png"
visible_windows | grep -Eq "$title_pattern" && fail "the installer window is still shown with the success box"

entry="$XDG_DATA_HOME/applications/pelkar-orbalux.desktop"
if [ "$expect_entry" = 1 ]; then
    [ -s "$entry" ] || fail "the desktop entry did not reach $entry"
    grep -q '^Exec=' "$entry" || fail "the installed desktop entry has no Exec line"
    echo "desktop entry installed: $entry"
fi

xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
deadline=$(($(now_ms) + 10000))
while kill -0 "$PROGRAM_PID" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the program still runs 10 s after the success box was closed"
    sleep 0.1
done
status=0
wait "$PROGRAM_PID" || status=$?
PROGRAM_PID=
[ "$status" = 0 ] || fail "the program ended with status $status"
echo "run smoke test passed"
