# SPDX-License-Identifier: MIT
# The settings dialog sets the pictures folder; the next hot-spot click shows it.

# Controls of the dialog: left, top, width and height in its client area (inside frames added up).
declare -A DIALOG_AT=(
    [Obrazky]="16 40 369 19" [Audio]="16 88 369 19" [Video]="16 136 369 19" [SkinName]="16 376 369 19"
    [OK]="112 408 89 25" [Zrusit]="208 408 89 25" [Pouzit]="304 408 89 25"
)
DIALOG_TITLE="Pelkar Orbalux 3.0 - nastavenia"

check_settings_dialog() {
    step "the settings dialog"
    click B3
    local dialog
    dialog=$(wait_for_title "$DIALOG_TITLE" "$SOON") || fail "no settings dialog"
    centred "$dialog" 398 441 || fail "the settings dialog is not 398 x 441 in the middle of the screen: $(window_geometry "$dialog")"
    read -r DIALOG_X DIALOG_Y _ <<<"$(window_geometry "$dialog")"

    step "a new pictures folder"
    click_dialog Obrazky
    xdotool key ctrl+a
    xdotool type --delay 5 "$WORK/hot"
    window_shot "$dialog" "$ARTIFACTS/settings-dialog.png"
    click_dialog OK
    wait_for_title_gone "$DIALOG_TITLE" "$SOON" || fail "OK did not close the dialog"
    grep -qxF "Obrazky=$WORK/hot" "$XDG_CONFIG_HOME/Pelkar/Viewer.ini" || fail "the dialog did not store the folder"

    step "the pictures list shows the new folder"
    choose m1
    show_panel obrazky
    expect_entries FolderList 1
    open_first FolderList
    wait_until "$SOON" picture_shown "$WORK/hot/b-obraz.png" 144 88 || fail "the picture from the new folder is not shown"
    show_panel disky
}

click_dialog() {
    local x y w h
    read -r x y w h <<<"${DIALOG_AT[$1]}"
    click_at $((DIALOG_X + x + w / 2)) $((DIALOG_Y + y + h / 2))
}
