#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The viewer end to end in a real window: starts the real program under Xvfb,
# bare or under a window manager, and drives it only from outside, as a user
# does, comparing what the screen shows with what the design puts there.
# The checks run in this order in one session, each going on from where the
# one before left the window; then a second start with a missing folder and,
# under a window manager, a last start that it ends by closing the main window.
# The part "oddplaces" instead starts the viewer from a program folder whose
# name is not UTF-8 and with a settings file that is no ordinary small file.
# The part "accessibility" walks the window through the accessibility bus alone.
# The part "colours" shows pictures tagged with colour profiles on a plain
# screen and on one with a Display P3 profile.
# Usage: suite.sh PROGRAM_FOLDER ARTWORK_FOLDER ARTIFACT_FOLDER [bare|openbox] [main|oddplaces|accessibility|colours]
set -euo pipefail

PROGRAM_DIR=$(realpath "$1")
ARTWORK=$(realpath "$2")
artifacts=$3
WINDOW_MANAGER=${4:-bare}
PART=${5:-main}

here=$(dirname "$(realpath "$0")")
xdrive="$here/../../../forms/testsupport/xdrive"
for part in "$xdrive"/{session,display,windows,screen,accessibilitybus}.sh \
    "$here"/{viewer,start,modes,opening,fullscreen,settings,commands,missingfolder,oddplaces,accessibility,colours}.sh; do
    . "$part"
done
begin_session "$artifacts"

# The disk browser's folder, listed as 0-text.txt, a-obraz.png, a-ton.wav, zly.jpg,
# and a folder the settings dialog will make the pictures folder.
make_fixtures() {
    mkdir -p "$WORK/browse" "$WORK/hot"
    convert -size 32x24 xc:red -size 32x24 xc:lime +append \( -size 32x24 xc:white -size 32x24 xc:blue +append \) \
        -append "PNG24:$WORK/browse/a-obraz.png"
    echo "not a picture" >"$WORK/browse/zly.jpg"
    # Blank lines between, so that accents and descenders never join two lines.
    printf 'Prvý riadok\n\nDruhý: ľščťžýáíé ĽŠČŤŽÝÁÍÉ\n\nTretí a posledný\n' >"$WORK/browse/0-text.txt"
    ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=8" -ac 1 -ar 22050 "$WORK/browse/a-ton.wav"
    convert -size 50x30 gradient:yellow-navy "PNG24:$WORK/hot/b-obraz.png"
}

isolate_settings
make_fixtures
start_desktop "$WINDOW_MANAGER"

if [ "$PART" = accessibility ]; then
    check_accessibility
    step "passed"
    exit 0
fi
if [ "$PART" = colours ]; then
    make_colour_fixtures
    check_colours
    step "passed"
    exit 0
fi

if [ "$PART" = oddplaces ]; then
    check_program_folder_not_utf8
    check_store_not_a_small_file
    step "passed"
    exit 0
fi

check_start
check_modes
check_pictures
check_text
check_sound
check_full_screen
check_about
check_settings_dialog
check_minimise
check_hidden_window
check_exit B6
check_missing_folder_at_start
check_exit ClsBtn
check_window_manager_close

step "passed"
