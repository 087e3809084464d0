# SPDX-License-Identifier: MIT
# Full screen in pictures mode: the picture at the screen's top-left on black; a click returns.

check_full_screen() {
    step "full screen"
    local picture="$PROGRAM_DIR/Pictures/Kvet.png" full
    choose m1
    picture_shown "$picture" 144 88 || fail "pictures mode does not show the last picture again"
    click B2
    full=$(wait_for_title "Form1" "$SOON") || fail "no full-screen window"
    [ "$(window_geometry "$full")" = "0 0 $SCREEN_W $SCREEN_H" ] ||
        fail "the full-screen window does not cover the screen: $(window_geometry "$full")"
    wait_until "$SOON" full_screen_shows "$picture" || fail "full screen does not show the picture at (0, 0) on black"
    cp "$WORK/screen.png" "$ARTIFACTS/full-screen.png"

    step "back from full screen"
    click_at 900 800
    wait_for_title_gone "Form1" "$SOON" || fail "a click on the black area did not close full screen"
    wait_until "$SOON" picture_shown "$picture" 144 88 || fail "the main window does not show its picture after full screen"
}

# The picture at (0, 0) pixel for pixel, and nothing but black beside and below it.
full_screen_shows() {
    local w h
    read -r w h <<<"$(identify -format '%w %h' "$1")"
    grab 0 0 "$SCREEN_W" "$SCREEN_H" "$WORK/screen.png"
    same_pixels "$WORK/screen.png[${w}x${h}+0+0]" "$1" || return 1
    local beside
    for beside in "$((SCREEN_W - w))x$SCREEN_H+$w+0" "${w}x$((SCREEN_H - h))+0+$h"; do
        all_black "$WORK/screen.png[$beside]" || return 1
    done
}

all_black() { [ "$(convert "$1" -format '%k %[fx:maxima]' info:)" = "1 0" ]; }
