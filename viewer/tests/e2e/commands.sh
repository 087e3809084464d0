# SPDX-License-Identifier: MIT
# The window's own commands: minimise, about, the hidden window, exit and close.

# A window manager takes the main window to its taskbar and gives it back.
check_minimise() {
    [ "$WINDOW_MANAGER" != bare ] || return 0
    step "minimise and restore"
    click Min
    wait_until "$SOON" iconic "$MAIN_ID" || fail "Min did not minimise the main window"
    xdotool windowactivate --sync "$MAIN_ID" 2>/dev/null || true
    wait_until "$SOON" not_iconic "$MAIN_ID" || fail "the main window did not come back"
    expect_skin "the main window came back without its look" Window.bmp "${BARE_WINDOW[@]}"
}

iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
not_iconic() { ! iconic "$1"; }

SECRET_TITLE="Toto je tajné okno. Kliknutím ho zatvoríte...             Pelkar"

# Kontrolka, then Rezim reveal Command1; Command1 opens the secret window, whose id goes to SECRET_ID.
open_secret_window() {
    click Kontrolka
    wait_until "$SOON" indicator_shows busy || fail "Kontrolka does not look busy after its click"
    click Rezim
    wait_until "$SOON" command1_shown || fail "Rezim did not reveal Command1"
    wait_until "$SOON" indicator_shows idle || fail "Kontrolka does not look idle after the reveal"
    click Command1
    SECRET_ID=$(wait_for_title "$SECRET_TITLE" "$SOON") || fail "no secret window"
}

# The hidden sequence opens the secret window; a click on its picture closes it.
check_hidden_window() {
    step "the hidden window"
    open_secret_window
    wait_until "$SOON" secret_shown "$SECRET_ID" || fail "the secret window does not show its picture"
    cp "$WORK/secret.png" "$ARTIFACTS/secret-window.png"
    expect_skin "Command1 did not hide again" Window.bmp "${AT[Command1]}"
    local x y
    read -r x y _ <<<"$(window_geometry "$SECRET_ID")"
    click_at $((x + 100)) $((y + 100))
    wait_for_title_gone "$SECRET_TITLE" "$SOON" || fail "a click did not close the secret window"
}

command1_shown() { ! skin_shown Window.bmp "${AT[Command1]}"; }

secret_shown() {
    window_shot "$1" "$WORK/secret.png"
    same_pixels "$WORK/secret.png" "$ARTWORK/secret.bmp"
}

# A window manager's close of the main window (Alt+F4) ends the program as ClsBtn does, also
# while the secret window is open: the program never runs on without its main window.
check_window_manager_close() {
    [ "$WINDOW_MANAGER" != bare ] || return 0
    step "the window manager closes the main window"
    rm -f "$XDG_CONFIG_HOME/Pelkar/Viewer.ini"
    start_viewer viewer-closed-by-window-manager.log
    find_main_window
    open_secret_window
    focus_window "$MAIN_ID"
    xdotool key alt+F4
    expect_program_end 10000
}

# B6 or ClsBtn ends the program at once.
check_exit() {
    step "exit through $1"
    click "$1"
    expect_program_end 10000
}

# About ends the mode and shows the about page of the program folder in the web panel.
check_about() {
    step "about"
    click B5
    wait_until "$SOON" about_page_shown || fail "the about page does not show in the web panel"
    cp "$WORK/right.png" "$ARTIFACTS/about.png"
    shot Rezim "$WORK/rezim.png"
    same_pixels "$WORK/rezim.png" "$WORK/rezim-none.png" || fail "about did not end the mode"
}

# The page's light ground where the start page has its dark header, and its card's dark blue top edge.
about_page_shown() {
    shot Right "$WORK/right.png"
    local r g b
    IFS=, read -r r g b <<<"$(pixel_at "$WORK/right.png" 240 20)"
    [ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ] && [ "$(pixel_at "$WORK/right.png" 240 42)" = "27,63,127" ]
}
