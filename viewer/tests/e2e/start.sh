# SPDX-License-Identifier: MIT
# Start: the splash with its artwork, then the skinned main window and its start page.

check_start() {
    step "the splash window"
    start_viewer viewer.log
    local splash
    wait_until 15000 window_sized 300 300 || fail "no 300 x 300 splash window"
    splash=$(sized 300 300)
    echo "splash shown after $(($(now_ms) - VIEWER_STARTED)) ms"
    centred "$splash" 300 300 || fail "the splash is not in the middle of the screen: $(window_geometry "$splash")"
    # The artwork pixel for pixel; the "Loading..." box is masked, as it may already show.
    local x y
    read -r x y _ <<<"$(window_geometry "$splash")"
    grab "$x" "$y" 300 300 "$ARTIFACTS/splash.png"
    convert "$ARTIFACTS/splash.png" -fill black -draw "rectangle 208,104 288,120" "$WORK/splash-seen.png"
    convert "$ARTWORK/splash.bmp" -fill black -draw "rectangle 208,104 288,120" "$WORK/splash-expected.png"
    same_pixels "$WORK/splash-seen.png" "$WORK/splash-expected.png" ||
        fail "the splash shows other pixels than its artwork ($(pixel_difference "$WORK/splash-seen.png" "$WORK/splash-expected.png") differ)"

    step "Loading... after 1.5 s, no main window before 2.5 s"
    # The program's clock starts after ours and no later than the splash showed.
    local shown loading=""
    shown=$(now_ms)
    while [ "$(now_ms)" -lt $((VIEWER_STARTED + 2400)) ] || [ -z "$loading" ]; do
        no_window_titled "Pelkar Orbalux 3.0" || break
        if [ -z "$loading" ] && loading_shown "$x" "$y"; then
            loading=$(now_ms)
            [ "$loading" -ge $((VIEWER_STARTED + 1450)) ] ||
                fail "\"Loading...\" showed $((loading - VIEWER_STARTED)) ms after the start"
        fi
        [ "$(now_ms)" -lt $((shown + 3000)) ] || fail "no \"Loading...\" 3 s after the splash showed"
        sleep 0.05
    done
    [ "$(now_ms)" -ge $((VIEWER_STARTED + 2400)) ] ||
        fail "the main window showed $(($(now_ms) - VIEWER_STARTED)) ms after the start"
    [ -n "$loading" ] || fail "the main window came without \"Loading...\" on the splash"

    step "the main window"
    find_main_window
    echo "main window shown after $(($(now_ms) - VIEWER_STARTED)) ms"
    wait_until "$SOON" no_window_sized 300 300 || fail "the splash is still shown beside the main window"
    local title
    for title in "Chyba načítania!" "Chyba skinu!" "Neznáma chyba!"; do
        no_window_titled "$title" || fail "a \"$title\" box at start"
    done
    check_skin
    check_start_page

    step "no media library before a media file is opened"
    # They and the many libraries they load are opened at the first media file, not with the program.
    [ -r "/proc/$PROGRAM_PID/maps" ] || fail "cannot read the viewer's memory map"
    ! grep -q "libavformat" "/proc/$PROGRAM_PID/maps" || fail "the viewer holds libavformat before any media file"
}

check_skin() {
    step "the skin"
    expect_skin "the window bitmap does not show where no control lies" Window.bmp "${BARE_WINDOW[@]}"
    # The window is drawn at once: the rest is checked on the same screenshot.
    local n
    for n in 1 2 3 4 5 6; do
        skin_in_snap "B${n}Up.bmp" "${AT[B$n]}" || fail "B$n does not show B${n}Up.bmp"
    done
    skin_in_snap MinUp.bmp "${AT[Min]}" || fail "Min does not show MinUp.bmp"
    skin_in_snap ClsUp.bmp "${AT[ClsBtn]}" || fail "ClsBtn does not show ClsUp.bmp"
    skin_in_snap Bok.bmp "${BARE_DISK_BROWSER[@]}" || fail "the disk browser does not show Bok.bmp around its lists"
    wait_until "$SOON" indicator_shows idle || fail "Kontrolka does not show its idle picture"
    cp "$WORK/window.png" "$ARTIFACTS/main-window.png"

    step "B1 pressed and released"
    local x y w h
    read -r x y w h <<<"${AT[B1]}"
    press_at $((MAIN_X + x + w / 2)) $((MAIN_Y + y + h / 2))
    expect_skin "B1 held does not show B1Down.bmp" B1Down.bmp "${AT[B1]}"
    release
    expect_skin "B1 released does not show B1Up.bmp" B1Up.bmp "${AT[B1]}"
    # That was a click: the mode menu is open now.
    wait_until "$SOON" menu_open || fail "a click on B1 did not open the mode menu"
}

# True when the splash at $1 $2 shows something else than its artwork in the "Loading..." box.
loading_shown() {
    grab $(($1 + 208)) $(($2 + 104)) 81 17 "$WORK/loading.png"
    ! same_pixels "$WORK/loading.png" "$ARTWORK/splash.bmp[81x17+208+104]"
}

# True when the busy indicator shows its picture for "idle" or "busy".
indicator_shows() {
    shot Kontrolka "$WORK/indicator.png"
    contains_picture "$WORK/indicator.png" "$ARTWORK/indicator-$1.bmp"
}

check_start_page() {
    step "the start page"
    # Its dark blue header on top once the web panel has drawn it, then the same pixels twice.
    wait_until 30000 start_page_drawn || fail "the start page does not show in the web panel"
    cp "$WORK/start-page.png" "$ARTIFACTS/start-page.png"
}

start_page_drawn() {
    shot Right "$WORK/start-page.png"
    local r g b
    IFS=, read -r r g b <<<"$(pixel_at "$WORK/start-page.png" 240 20)"
    [ "$b" -gt 90 ] && [ "$r" -lt 60 ] && [ "$g" -lt 90 ] || return 1
    sleep 0.3
    shot Right "$WORK/start-page-again.png"
    same_pixels "$WORK/start-page.png" "$WORK/start-page-again.png"
}
