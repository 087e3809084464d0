#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the real viewer under Xvfb and checks from outside what a user sees:
# the splash centred with its artwork, no main window before 2.4 s, then the
# main window centred and the splash gone.
# Usage: smoke.sh PROGRAM_FOLDER SPLASH_ARTWORK ARTIFACT_FOLDER
set -euo pipefail

PROGRAM_DIR=$1
ARTWORK=$2
ARTIFACTS=$3
WORK=$(mktemp -d)
mkdir -p "$ARTIFACTS"
rm -f "$ARTIFACTS/failure.png"
. "$(dirname "$0")/lib.sh"
trap 'stop_everything; rm -rf "$WORK"' EXIT

start_x_server
isolate_settings

screen_w=1280 screen_h=1024
splash_x=$(((screen_w - 300) / 2)) splash_y=$(((screen_h - 300) / 2))
main_x=$(((screen_w - 640) / 2)) main_y=$(((screen_h - 480) / 2))

# The disk browser starts in the process's folder: give it a picture and a text posing as one.
mkdir -p "$WORK/browse" "$WORK/hot"
convert -size 32x24 xc:red -size 32x24 xc:lime +append \( -size 32x24 xc:white -size 32x24 xc:blue +append \) \
    -append "PNG24:$WORK/browse/a-obraz.png"
echo "not a picture" >"$WORK/browse/zly.jpg"
convert -size 50x30 gradient:yellow-navy "PNG24:$WORK/hot/b-obraz.png"
cd "$WORK/browse"

started=$(now_ms)
"$PROGRAM_DIR/viewer" >"$ARTIFACTS/viewer.log" 2>&1 &
PROGRAM_PID=$!

wait_for_window "^$splash_x $splash_y 300 300 " 10000 || fail "no 300 x 300 splash at ($splash_x, $splash_y)"
echo "splash shown after $(($(now_ms) - started)) ms"

# The artwork, compared pixel by pixel; the "Loading..." box is masked, as it
# may already show.
import -window root "$WORK/splash-screen.png"
convert "$WORK/splash-screen.png" -crop "300x300+$splash_x+$splash_y" +repage \
    -fill black -draw "rectangle 208,104 288,120" "$WORK/splash-seen.png"
convert "$ARTWORK" -fill black -draw "rectangle 208,104 288,120" "$WORK/splash-expected.png"
difference=$(pixel_difference "$WORK/splash-seen.png" "$WORK/splash-expected.png")
cp "$WORK/splash-seen.png" "$ARTIFACTS/splash.png"
[ "$difference" = "0" ] || fail "the splash shows other pixels than its artwork ($difference differ)"

while [ "$(now_ms)" -lt $((started + 2400)) ]; do
    if visible_windows | grep -q "Pelkar Orbalux 3.0"; then
        fail "main window already shown $(($(now_ms) - started)) ms after the start"
    fi
    sleep 0.05
done

wait_for_window "^$main_x $main_y 640 480 Pelkar Orbalux 3.0$" 15000 ||
    fail "no 640 x 480 window \"Pelkar Orbalux 3.0\" at ($main_x, $main_y)"
echo "main window shown after $(($(now_ms) - started)) ms"
wait_for_window_gone() {
    local deadline=$(($(now_ms) + 3000))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        visible_windows | grep -q " 300 300 " || return 0
        sleep 0.05
    done
    return 1
}
wait_for_window_gone || fail "the splash is still shown after the main window appeared"
import -window root "$ARTIFACTS/main-window.png"
MAIN_X=$main_x MAIN_Y=$main_y
SKIN="$PROGRAM_DIR/Main"

# A fresh start reports nothing.
for title in "Chyba načítania!" "Chyba skinu!"; do
    xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 && fail "a \"$title\" box at start"
done

# The skin: the window bitmap where no control lies, B1 released, then pressed while held.
matches_skin() { # x y width height skin-file [x y inside the file]
    window_region "$1" "$2" "$3" "$4" "$WORK/seen.png"
    convert "$SKIN/$5" -crop "$3x$4+${6:-0}+${7:-0}" +repage "$WORK/expected.png"
    [ "$(pixel_difference "$WORK/seen.png" "$WORK/expected.png")" = "0" ]
}
matches_skin 260 36 300 34 Window.bmp 260 36 || fail "the window does not show Window.bmp"
matches_skin 8 32 40 40 B1Up.bmp || fail "B1 does not show B1Up.bmp"
xdotool mousemove $((MAIN_X + 28)) $((MAIN_Y + 52)) mousedown 1
sleep 0.3
matches_skin 8 32 40 40 B1Down.bmp || fail "B1 held does not show B1Down.bmp"
window_region 0 0 640 480 "$ARTIFACTS/b1-held.png"
xdotool mouseup 1
sleep 0.3
matches_skin 8 32 40 40 B1Up.bmp || fail "B1 released does not show B1Up.bmp again"
click_window 36 189 # the click opened the menu: its last item closes it

# The start page fills the right-hand area once the web panel has loaded it: its dark blue header on top.
page_shown() {
    window_region 136 80 489 369 "$WORK/right.png"
    local r g b
    IFS=, read -r r g b <<<"$(pixel_at "$WORK/right.png" 240 20)"
    [ "$b" -gt 90 ] && [ "$r" -lt 60 ] && [ "$g" -lt 90 ]
}
deadline=$(($(now_ms) + 20000))
until page_shown; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the start page does not show in the web panel"
    sleep 0.2
done

# The mode menu opens from the first toolbar image.
window_region 8 72 97 129 "$WORK/menu-closed.png"
click_window 28 52
window_region 8 72 97 129 "$WORK/menu-open.png"
cp "$WORK/menu-open.png" "$ARTIFACTS/menu-open.png"
[ "$(pixel_difference "$WORK/menu-closed.png" "$WORK/menu-open.png")" != "0" ] || fail "B1 did not open the menu"

# "Obrázky" shows the empty pictures panel in place of the web panel, and closes the menu.
click_window 40 88
window_region 136 80 489 369 "$WORK/right.png"
cp "$WORK/right.png" "$ARTIFACTS/pictures-mode.png"
convert "$SKIN/Hlavne.bmp" "$WORK/panel.png"
[ "$(pixel_difference "$WORK/right.png" "$WORK/panel.png")" = "0" ] || fail "the right-hand area does not show the empty pictures panel"
window_region 8 72 97 129 "$WORK/menu-after.png"
[ "$(pixel_difference "$WORK/menu-closed.png" "$WORK/menu-after.png")" = "0" ] || fail "the menu did not close"

# The second hot spot shows the pictures panel: its one list replaces the drive, folder and file lists.
window_region 8 80 121 369 "$WORK/disk-browser.png"
click_window 40 92
window_region 8 80 121 369 "$WORK/pictures-panel.png"
cp "$WORK/pictures-panel.png" "$ARTIFACTS/pictures-panel.png"
[ "$(pixel_difference "$WORK/disk-browser.png" "$WORK/pictures-panel.png")" != "0" ] || fail "the hot spot did not switch the panel"
[ "$(pixel_at "$WORK/pictures-panel.png" 60 200)" = "255,255,255" ] || fail "no list on the pictures panel"

# A pictures folder that does not exist, set in the store by hand, is reported at the next hot-spot click.
mkdir -p "$XDG_CONFIG_HOME/Pelkar"
printf '[Zlozky]\nObrazky=%s\n' "$WORK/no such folder" >"$XDG_CONFIG_HOME/Pelkar/Viewer.ini"
click_window 40 92
box=$(wait_for_title "Chyba načítania!" 5000) || fail "no path-not-found box"
window_shot "$box" "$ARTIFACTS/path-not-found.png"
[ "$(red_pixels "$ARTIFACTS/path-not-found.png")" -gt 20 ] || fail "the path-not-found box has no critical icon"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
sleep 0.3
xdotool search --onlyvisible --name "^Chyba načítania!$" >/dev/null 2>&1 && fail "the box did not close"

# The first hot spot leads back to the disk browser.
click_window 16 92
box=$(wait_for_title "Chyba načítania!" 5000) || fail "no path-not-found box on the way back"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
sleep 0.3
window_region 8 80 121 369 "$WORK/back.png"
[ "$(pixel_difference "$WORK/disk-browser.png" "$WORK/back.png")" = "0" ] || fail "the disk browser did not come back"

# Pictures mode is on: the first file of the disk browser shows at the panel's (8, 8), pixel for pixel.
shows_picture() {
    window_region 144 88 "$2" "$3" "$WORK/shown.png"
    [ "$(pixel_difference "$WORK/shown.png" "$1")" = "0" ]
}
click_window 46 313
shows_picture "$WORK/browse/a-obraz.png" 64 48 || fail "the picture from the disk browser is not shown at (144, 88)"
window_region 136 80 489 369 "$ARTIFACTS/picture-shown.png"

# The arrow key opens the next entry: a text named .jpg is refused with the exclamation icon.
xdotool key Down
box=$(wait_for_title "Chyba načítania!" 5000) || fail "no wrong-format box"
window_shot "$box" "$ARTIFACTS/wrong-format.png"
[ "$(yellow_pixels "$ARTIFACTS/wrong-format.png")" -gt 20 ] || fail "the wrong-format box has no exclamation icon"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
sleep 0.3
shows_picture "$WORK/browse/a-obraz.png" 64 48 || fail "the previous picture did not stay"

# The settings dialog sets the pictures folder; the next hot-spot click shows it.
click_window 108 52
dialog=$(wait_for_title "Pelkar Orbalux 3.0 - nastavenia" 5000) || fail "no settings dialog"
dialog_x=$(((screen_w - 398) / 2)) dialog_y=$(((screen_h - 441) / 2))
xdotool mousemove $((dialog_x + 150)) $((dialog_y + 49)) click 1
xdotool key ctrl+a
xdotool type --delay 5 "$WORK/hot"
window_shot "$dialog" "$ARTIFACTS/settings-dialog.png"
xdotool mousemove $((dialog_x + 156)) $((dialog_y + 420)) click 1
sleep 0.5
xdotool search --onlyvisible --name "^Pelkar Orbalux 3.0 - nastavenia\$" >/dev/null 2>&1 && fail "OK did not close the dialog"
grep -q "Obrazky=$WORK/hot" "$XDG_CONFIG_HOME/Pelkar/Viewer.ini" || fail "the dialog did not store the folder"
click_window 40 92
click_window 46 129
shows_picture "$WORK/hot/b-obraz.png" 50 30 || fail "the picture from the pictures list is not shown"

# Full screen: the picture on a black screen at (0, 0); a click returns.
click_window 68 52
full=$(wait_for_title "Form1" 5000) || fail "no full-screen window"
import -window root "$WORK/full.png"
convert "$WORK/full.png" -crop 50x30+0+0 +repage "$WORK/full-picture.png"
[ "$(pixel_difference "$WORK/full-picture.png" "$WORK/hot/b-obraz.png")" = "0" ] || fail "full screen does not show the picture at (0, 0)"
[ "$(pixel_at "$WORK/full.png" 640 600)" = "0,0,0" ] || fail "full screen is not black around the picture"
cp "$WORK/full.png" "$ARTIFACTS/full-screen.png"
xdotool mousemove 700 700 click 1
sleep 0.5
xdotool search --onlyvisible --name "^Form1\$" >/dev/null 2>&1 && fail "a click did not close full screen"

# The hidden window: the indicator, then the status label, then the revealed button.
click_window 600 48
click_window 580 464
click_window 400 48
secret=$(wait_for_title "Toto je tajné okno. Kliknutím ho zatvoríte...             Pelkar" 5000) || fail "no secret window"
window_shot "$secret" "$ARTIFACTS/secret-window.png"
eval "$(xdotool getwindowgeometry --shell "$secret" | grep -E '^(X|Y)=')"
xdotool mousemove $((X + 100)) $((Y + 100)) click 1
sleep 0.5
xdotool search --onlyvisible --name "^Toto je tajné okno" >/dev/null 2>&1 && fail "a click did not close the secret window"

# Exit ends the program at once.
click_window 228 52
for _ in $(seq 1 50); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$PROGRAM_PID" 2>/dev/null && fail "exit did not end the program"
wait "$PROGRAM_PID" || fail "the program ended with status $?"
PROGRAM_PID=

echo "smoke test passed"
