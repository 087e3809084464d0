# SPDX-License-Identifier: MIT
# A pictures folder that does not exist, stored before the start: the
# path-not-found box over the splash, then the skinned main window.

check_missing_folder_at_start() {
    step "a missing pictures folder at start"
    mkdir -p "$XDG_CONFIG_HOME/Pelkar"
    printf '[Zlozky]\nObrazky=%s\n' "$WORK/no such folder" >"$XDG_CONFIG_HOME/Pelkar/Viewer.ini"
    start_viewer viewer-missing-folder.log
    local box
    box=$(wait_for_title "Chyba načítania!" 20000) || fail "no path-not-found box at start"
    wait_until "$SOON" icon_shown "$box" red || fail "the path-not-found box has no critical icon"
    cp "$WORK/box.png" "$ARTIFACTS/path-not-found.png"
    window_sized 300 300 || fail "the splash is not shown behind the box"
    no_window_titled "Pelkar Orbalux 3.0" || fail "the main window shows before the box is answered"
    answer_box "$box" "Chyba načítania!" || fail "the box did not close on Enter"

    step "the main window after the box"
    find_main_window
    wait_until "$SOON" no_window_sized 300 300 || fail "the splash is still shown beside the main window"
    expect_skin "the main window has no skin after the box" Window.bmp "${BARE_WINDOW[@]}"
    expect_skin "B1 has no skin bitmap after the box" B1Up.bmp "${AT[B1]}"

    step "a hot-spot click with the pictures folder missing"
    click zvuky
    box=$(wait_for_title "Chyba načítania!" "$SOON") || fail "no path-not-found box at the hot-spot click"
    answer_box "$box" "Chyba načítania!" || fail "the box did not close on Enter"
    wait_until "$SOON" folder_panel_shown || fail "the hot spot did not switch the panel"
}
