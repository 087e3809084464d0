# SPDX-License-Identifier: MIT
# Opening files as a user does: pictures from the disk browser and from the
# pictures list, a text, a sound.

check_pictures() {
    step "a picture from the disk browser"
    choose m1
    open_first File1
    wait_until "$SOON" picture_shown "$WORK/browse/a-obraz.png" 144 88 ||
        fail "the picture from the disk browser is not shown at (144, 88)"
    snap
    cp "$WORK/window.png" "$ARTIFACTS/picture-from-disk-browser.png"

    step "a text posing as a picture"
    # The arrow key opens the next entry.
    xdotool key Down
    local box
    box=$(wait_for_title "Chyba načítania!" "$SOON") || fail "no wrong-format box"
    wait_until "$SOON" icon_shown "$box" yellow || fail "the wrong-format box has no exclamation icon"
    cp "$WORK/box.png" "$ARTIFACTS/wrong-format.png"
    answer_box "$box" "Chyba načítania!" || fail "the wrong-format box did not close on Enter"
    picture_shown "$WORK/browse/a-obraz.png" 144 88 || fail "the picture before did not stay"

    step "a picture from the pictures list"
    show_panel obrazky
    expect_entries FolderList 2
    open_first FolderList
    wait_until "$SOON" picture_shown "$PROGRAM_DIR/Pictures/Kvet.png" 144 88 ||
        fail "Kvet.png from the pictures list is not shown at (144, 88)"
    show_panel disky
}

check_text() {
    step "a text"
    choose m2
    expect_entries File1 4
    open_first File1
    wait_until "$SOON" text_shown 3 || fail "the text does not show its three lines"
    snap
    cp "$WORK/window.png" "$ARTIFACTS/text.png"
}

# True when the text panel shows $1 lines of text.
text_shown() {
    local x y w h
    read -r x y w h <<<"${AT[Content]}"
    grab $((MAIN_X + x + 4)) $((MAIN_Y + y + 4)) $((w - 8)) $((h - 8)) "$WORK/text.png"
    [ "$(text_lines "$WORK/text.png")" = "$1" ]
}

check_sound() {
    step "a sound"
    choose m4
    expect_entries File1 1
    shot Content "$WORK/player-empty.png"
    open_first File1
    # Playing shows as the player's area changing again and again: its position and time move.
    wait_until 10000 player_moving || fail "the player does not play the sound"
    cp "$WORK/player-2.png" "$ARTIFACTS/player.png"

    step "the sounds and video clips lists"
    show_panel zvuky
    expect_entries FolderList 1
    show_panel videoklipy
    expect_entries FolderList 1
    show_panel disky
}

player_moving() {
    shot Content "$WORK/player-0.png"
    same_pixels "$WORK/player-0.png" "$WORK/player-empty.png" && return 1
    sleep 0.3
    shot Content "$WORK/player-1.png"
    sleep 0.3
    shot Content "$WORK/player-2.png"
    ! same_pixels "$WORK/player-0.png" "$WORK/player-1.png" && ! same_pixels "$WORK/player-1.png" "$WORK/player-2.png"
}
