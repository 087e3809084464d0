#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The install finisher worked through the accessibility bus, as a screen
# reader does: its window reads as a dialog named by its caption, every
# control a mouse can click has a role, a name and an action, and pressing
# "Pokračovať =>" on the bus starts the finishing as a click does.
# Usage: accessibility.sh PROGRAM_FOLDER ARTIFACT_FOLDER
set -euo pipefail

PROGRAM_DIR=$(realpath "$1")
xdrive="$(dirname "$(realpath "$0")")/../../../forms/testsupport/xdrive"
for part in "$xdrive"/{session,display,windows,accessibilitybus}.sh; do
    . "$part"
done
begin_session "$2"
isolate_settings
start_desktop bare
start_accessibility_bus || fail "no accessibility bus"
trap 'stop_everything; stop_accessibility_bus; rm -rf "$WORK"' EXIT

step "the installer window on the bus"
title="Pelkar Installer 2.0 - [Záverečné nastavenia]"
start_program run.log "$PROGRAM_DIR/run"
wait_for_title "$title" 15000 >/dev/null || fail "no installer window"
bus wait dialog "$title" 20000 || fail "the installer window is not a dialog on the bus"
# shellcheck disable=SC2153 # ARTIFACTS comes from begin_session
bus dump >"$ARTIFACTS/tree-start.txt" || fail "no tree to dump"
grep -q "(language sk" "$ARTIFACTS/tree-start.txt" || fail "the finisher does not say it speaks Slovak"
bus count >"$ARTIFACTS/unnamed.txt" || fail "controls a mouse can click lack a role, name or action: $(cat "$ARTIFACTS/unnamed.txt")"

step "Pokračovať => through the bus"
bus press "push button" "Pokračovať =>" || fail "no Pokračovať => to press"
bus wait label "Prosím čakajte, vytvárajú sa odkazy do ponuky Štart..." || fail "the finishing did not start"
bus dump >"$ARTIFACTS/tree-finishing.txt"
step "passed"
