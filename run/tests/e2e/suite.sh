#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The install finisher end to end in a real window, bare or under a window
# manager, checked from outside as a user sees it: the window centred with its
# banner; after "Pokračovať =>" the test window, a speck, about ten seconds
# later and not before; the success box about thirty seconds after the click,
# with the first window gone; the program's end when the box is closed. With
# --expect-entry (an installed program, whose desktop entry exists) the entry
# must also reach the user's menu.
# Usage: suite.sh [--expect-entry] PROGRAM_FOLDER BANNER_ARTWORK ARTIFACT_FOLDER [bare|openbox]
set -euo pipefail

expect_entry=0
if [ "${1:-}" = --expect-entry ]; then
    expect_entry=1
    shift
fi
PROGRAM_DIR=$(realpath "$1")
ARTWORK=$(realpath "$2")
artifacts=$3
WINDOW_MANAGER=${4:-bare}
xdrive="$(dirname "$(realpath "$0")")/../../../forms/testsupport/xdrive"
for part in "$xdrive"/{session,display,windows,screen}.sh; do
    . "$part"
done
begin_session "$artifacts"

isolate_settings
start_desktop "$WINDOW_MANAGER"

step "the installer window"
title="Pelkar Installer 2.0 - [Záverečné nastavenia]"
start_program run.log "$PROGRAM_DIR/run"
form=$(wait_for_title "$title" 15000) || fail "no installer window"
centred "$form" 498 356 || fail "the installer window is not 498 x 356 in the middle of the screen: $(window_geometry "$form")"
read -r form_x form_y _ <<<"$(window_geometry "$form")"
banner_shown() {
    grab "$form_x" "$form_y" 163 312 "$WORK/banner.png"
    same_pixels "$WORK/banner.png" "$ARTWORK"
}
wait_until "$SOON" banner_shown ||
    fail "the banner shows other pixels than its artwork ($(pixel_difference "$WORK/banner.png" "$ARTWORK") differ)"
# shellcheck disable=SC2153 # ARTIFACTS comes from begin_session
window_shot "$form" "$ARTIFACTS/instructions.png"

step "Pokračovať =>"
# Picture1 at (0, 312), the button at (304, 11) inside it, 89 x 25.
click_at $((form_x + 304 + 44)) $((form_y + 312 + 11 + 12))
clicked=$(now_ms)

step "the test window"
# Its caption is empty; only its size of 2 x 2 tells it.
while [ "$(now_ms)" -lt $((clicked + 9000)) ]; do
    no_window_sized 2 2 || fail "the test window appeared $(($(now_ms) - clicked)) ms after the click"
    sleep 0.1
done
wait_until 8000 window_sized 2 2 || fail "no 2 x 2 test window 17 s after the click"
echo "test window shown $(($(now_ms) - clicked)) ms after the click"

step "the success box"
box=$(wait_for_title "Testovanie runtime knižníc" 35000) || fail "no success box 44 s after the click"
elapsed=$(($(now_ms) - clicked))
echo "success box shown $elapsed ms after the click"
[ "$elapsed" -ge 29000 ] || fail "the success box came after $elapsed ms, before 30 s"
window_shot "$box" "$ARTIFACTS/success-box.png"
no_window_titled "$title" || fail "the installer window is still shown with the success box"

entry="$XDG_DATA_HOME/applications/pelkar-orbalux.desktop"
if [ "$expect_entry" = 1 ]; then
    [ -s "$entry" ] || fail "the desktop entry did not reach $entry"
    grep -q '^Exec=' "$entry" || fail "the installed desktop entry has no Exec line"
    echo "desktop entry installed: $entry"
fi

step "the end"
answer_box "$box" "Testovanie runtime knižníc" || fail "the success box did not close on Enter"
expect_program_end 10000
step "passed"
