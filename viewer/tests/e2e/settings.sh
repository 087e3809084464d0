# SPDX-License-Identifier: MIT
# The settings dialog sets the hot folders; the next hot-spot click shows them.

# Controls of the dialog: left, top, width and height in its client area (inside frames added up).
declare -A DIALOG_AT=(
    [Obrazky]="16 40 369 19" [Audio]="16 88 369 19" [Video]="16 136 369 19"
    [OK]="112 408 89 25" [Zrusit]="208 408 89 25" [Pouzit]="304 408 89 25"
)
DIALOG_TITLE="Pelkar Orbalux 3.0 - nastavenia"

check_settings_dialog() {
    step "the settings dialog: Použiť, then Zrušiť"
    open_settings
    type_into Obrazky "$WORK/hot"
    click_dialog Pouzit
    wait_until "$SOON" stored Obrazky "$WORK/hot" || fail "Použiť did not store the pictures folder"
    type_into Video "$WORK/nowhere"
    click_dialog Zrusit
    wait_for_title_gone "$DIALOG_TITLE" "$SOON" || fail "Zrušiť did not close the dialog"
    ! stored Video "$WORK/nowhere" || fail "Zrušiť stored an edit"

    step "the settings dialog: OK"
    open_settings
    type_into Audio "$WORK/hot"
    window_shot "$DIALOG_ID" "$ARTIFACTS/settings-dialog.png"
    click_dialog OK
    wait_for_title_gone "$DIALOG_TITLE" "$SOON" || fail "OK did not close the dialog"
    stored Audio "$WORK/hot" || fail "OK did not store the sounds folder"
    stored Obrazky "$WORK/hot" || fail "the dialog did not come back with the pictures folder stored before"

    step "the hot-spot clicks show the new folders"
    choose m1
    show_panel obrazky
    expect_entries FolderList 1
    open_first FolderList
    wait_until "$SOON" picture_shown "$WORK/hot/b-obraz.png" 144 88 || fail "the picture from the new folder is not shown"
    # The new sounds folder holds no sound.
    show_panel zvuky
    expect_entries FolderList 0
    show_panel disky
}

# Opens the dialog with B3 and finds it centred on the screen.
open_settings() {
    click B3
    DIALOG_ID=$(wait_for_title "$DIALOG_TITLE" "$SOON") || fail "no settings dialog"
    centred "$DIALOG_ID" 398 441 ||
        fail "the settings dialog is not 398 x 441 in the middle of the screen: $(window_geometry "$DIALOG_ID")"
    read -r DIALOG_X DIALOG_Y _ <<<"$(window_geometry "$DIALOG_ID")"
}

click_dialog() {
    local x y w h
    read -r x y w h <<<"${DIALOG_AT[$1]}"
    click_at $((DIALOG_X + x + w / 2)) $((DIALOG_Y + y + h / 2))
}

# Replaces the text of a box of the dialog by typing, as a user does.
type_into() {
    click_dialog "$1"
    xdotool key ctrl+a
    xdotool type --delay 5 "$2"
}

# True when the settings store holds the folder $2 under the key $1.
stored() { grep -qxF "$1=$2" "$XDG_CONFIG_HOME/Pelkar/Viewer.ini" 2>/dev/null; }
