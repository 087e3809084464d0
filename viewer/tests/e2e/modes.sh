# SPDX-License-Identifier: MIT
# The mode menu and the viewing modes: what the right-hand area shows, which
# files the disk browser lists, the status caption, the full-screen command's
# messages, and the way back to the start page.

# Item | entries File1 lists in the disk browser's folder | panel shown | box the full-screen command shows
MODES=(
    "m1|2|pictures|"
    "m2|4|texts|Celá obrazovka"
    "m3|0|audiocd|Neznáma chyba!"
    "m4|1|multimedia|"
)

check_modes() {
    step "no mode"
    shot Subor "$WORK/subor.png"
    shot Adresar "$WORK/adresar.png"
    shot Rezim "$WORK/rezim-none.png"
    expect_entries File1 4
    local mode item entries panel box chosen=""
    for mode in "${MODES[@]}"; do
        IFS='|' read -r item entries panel box <<<"$mode"
        step "mode $item"
        open_menu
        # The item chosen last keeps its highlight until the mouse moves over the menu.
        [ -z "$chosen" ] || highlighted "$chosen" || fail "$chosen is not highlighted at its place in the menu"
        click "$item"
        wait_until "$SOON" menu_closed || fail "the mode menu did not close after $item"
        chosen=$item
        wait_until "$SOON" "${panel}_panel_shown" || fail "$item does not show the $panel panel"
        cp "$WORK/window.png" "$ARTIFACTS/mode-$item.png"
        expect_entries File1 "$entries"
        expect_new_mode_caption "$item"
        status_kept || fail "choosing $item changed the file or folder status"
        [ -z "$box" ] || check_full_screen_refused "$box"
    done

    step "back to no mode"
    choose m5
    wait_until "$SOON" start_page_back || fail "the start page did not come back as it was"
    shot Rezim "$WORK/rezim.png"
    same_pixels "$WORK/rezim.png" "$WORK/rezim-none.png" || fail "Rezim does not read as at the start"
    # The filter of the last mode stays.
    expect_entries File1 1
}

pictures_panel_shown() { skin_shown Hlavne.bmp "${AT[Right]}"; }
texts_panel_shown() { skin_shown Hlavne.bmp "${RIGHT_FRAME[@]}" && ! skin_in_snap Hlavne.bmp "${AT[Content]}"; }
multimedia_panel_shown() { texts_panel_shown; }
# The notice on top, the panel bitmap below it.
audiocd_panel_shown() {
    skin_shown Hlavne.bmp "${RIGHT_FRAME[@]}" "144 153 473 288" && ! skin_in_snap Hlavne.bmp "${AT[Label19]}"
}

start_page_back() {
    shot Right "$WORK/right.png"
    same_pixels "$WORK/right.png" "$WORK/start-page.png"
}

# Rezim reads differently from the start and from every mode before.
expect_new_mode_caption() {
    local before
    shot Rezim "$WORK/rezim-now.png"
    for before in "$WORK"/rezim-*.png; do
        [ "$before" = "$WORK/rezim-now.png" ] && continue
        same_pixels "$WORK/rezim-now.png" "$before" && fail "Rezim reads after $1 as in $(basename "$before")"
    done
    mv "$WORK/rezim-now.png" "$WORK/rezim-$1.png"
}

# The mode switch leaves Subor and Adresar as they were.
status_kept() {
    shot Subor "$WORK/now.png"
    same_pixels "$WORK/now.png" "$WORK/subor.png" || return 1
    shot Adresar "$WORK/now.png"
    same_pixels "$WORK/now.png" "$WORK/adresar.png"
}

# In texts and audio CD modes the full-screen command answers with a message box.
check_full_screen_refused() {
    click B2
    local box
    box=$(wait_for_title "$1" "$SOON") || fail "B2 did not show the box \"$1\""
    window_shot "$box" "$ARTIFACTS/full-screen-refused.png"
    answer_box "$box" "$1" || fail "the box \"$1\" did not close on Enter"
}
