# SPDX-License-Identifier: MIT
# The viewer's main window as a user sees it: where its controls lie (the
# design's pixel positions), what the skin draws there, and how a user gets to
# a mode, a panel or a file. Needs PROGRAM_DIR and WORK; sets MAIN_ID, MAIN_X
# and MAIN_Y once the main window is found.

SKIN="$PROGRAM_DIR/Main"

# Controls of the main window: left, top, width and height in its client area.
declare -A AT=(
    [B1]="8 32 40 40" [B2]="48 32 40 40" [B3]="88 32 40 40" [B4]="128 32 40 40" [B5]="168 32 40 40"
    [B6]="208 32 40 40" [Min]="581 4 18 18" [ClsBtn]="616 4 18 18" [Kontrolka]="576 32 49 33"
    [Command1]="256 32 313 33"
    [Menu]="8 72 97 129" [m1]="16 80 81 17" [m2]="16 104 81 17" [m3]="16 128 81 17" [m4]="16 152 81 17"
    [m5]="16 181 81 17"
    # The hot spots of the browse panel shown, by the panel they lead to.
    [disky]="16 88 17 25" [obrazky]="40 88 17 25" [zvuky]="64 88 17 25" [videoklipy]="88 88 25 25"
    [Drive1]="16 120 105 21" [Dir1]="16 144 105 156" [File1]="16 304 105 136"
    # ObrazkyFiles, ZvukyFiles and VideoklipyFiles share one place on their panels.
    [FolderList]="16 120 105 318"
    # The right-hand area; Obrazok, Text and Multimedia start at its (8, 8).
    [Right]="136 80 489 369" [Content]="144 88 473 353" [Label19]="144 88 473 65"
    [Rezim]="544 456 89 17" [Subor]="280 456 257 17" [Adresar]="8 456 265 17"
)

# Where the top-left corner of each skin bitmap lies in the main window.
declare -A SKIN_ORIGIN=(
    [Window.bmp]="0 0" [Bok.bmp]="8 80" [Hlavne.bmp]="136 80" [Menu.bmp]="8 72"
    [MinUp.bmp]="581 4" [MinDown.bmp]="581 4" [ClsUp.bmp]="616 4" [ClsDown.bmp]="616 4"
)
for n in 1 2 3 4 5 6; do
    SKIN_ORIGIN[B${n}Up.bmp]="${AT[B$n]% * *}"
    SKIN_ORIGIN[B${n}Down.bmp]="${AT[B$n]% * *}"
done

# Parts of the window where no control lies, so the window bitmap shows.
BARE_WINDOW=("0 0 640 4" "0 0 8 480" "634 22 6 458" "248 32 328 40" "0 449 640 7" "129 80 7 369")
# Parts of the disk browser's panel outside its three lists (the hot spots are transparent);
# the folder lists of the other panels cover the gaps between the three.
BARE_DISK_BROWSER=("8 80 121 40" "8 440 121 9" "8 120 8 320" "121 120 8 320" "16 141 105 3" "16 300 105 4")
# The frame of the right-hand area around a control at its (8, 8) that fills it.
RIGHT_FRAME=("136 80 489 8" "136 441 489 8" "136 80 8 369" "617 80 8 369")

# Starts the viewer in the disk browser's folder, its output in the artifact $1.
start_viewer() {
    cd "$WORK/browse" || fail "no folder $WORK/browse"
    start_program "$1" "$PROGRAM_DIR/viewer"
    VIEWER_STARTED=$(now_ms)
}

# Waits for the main window, checks its size and place and remembers where it is.
find_main_window() {
    MAIN_ID=$(wait_for_title "Pelkar Orbalux 3.0" 20000) || fail "no window \"Pelkar Orbalux 3.0\""
    centred "$MAIN_ID" 640 480 || fail "the main window is not 640 x 480 in the middle of the screen: $(window_geometry "$MAIN_ID")"
    read -r MAIN_X MAIN_Y _ <<<"$(window_geometry "$MAIN_ID")"
}

# A screenshot of the main window's client area, $WORK/window.png.
snap() { grab "$MAIN_X" "$MAIN_Y" 640 480 "$WORK/window.png"; }

# Saves the rectangle of a control (a name of AT) from a fresh screenshot of the window.
shot() {
    local x y w h
    read -r x y w h <<<"${AT[$1]}"
    grab $((MAIN_X + x)) $((MAIN_Y + y)) "$w" "$h" "$2"
}

# Clicks the middle of a control, or a point x y of the window.
click() {
    local x y w h
    read -r x y w h <<<"${AT[$1]}"
    click_at $((MAIN_X + x + w / 2)) $((MAIN_Y + y + h / 2))
}
click_point() { click_at $((MAIN_X + $1)) $((MAIN_Y + $2)); }

# True when each rectangle "x y w h" of the window shows the skin bitmap $1 pixel for pixel.
skin_shown() {
    snap
    skin_in_snap "$@"
}

# The same for the last screenshot of the window.
skin_in_snap() {
    local file=$1 region ox oy x y w h
    shift
    read -r ox oy <<<"${SKIN_ORIGIN[$file]}"
    for region in "$@"; do
        read -r x y w h <<<"$region"
        same_pixels "$WORK/window.png[${w}x${h}+$x+$y]" "$SKIN/${file}[${w}x${h}+$((x - ox))+$((y - oy))]" || return 1
    done
}

# Waits for skin_shown; fails with the message $1 otherwise.
expect_skin() {
    local message=$1
    shift
    wait_until "$SOON" skin_shown "$@" || fail "$message"
}

# True when the window shows the picture file $1 at the window's point $2 $3, pixel for pixel.
picture_shown() {
    local size
    size=$(identify -format '%wx%h' "$1")
    grab $((MAIN_X + $2)) $((MAIN_Y + $3)) "${size%x*}" "${size#*x}" "$WORK/shown.png"
    same_pixels "$WORK/shown.png" "$1"
}

menu_open() { skin_shown Menu.bmp "8 72 97 8" "8 72 8 129" "97 72 8 129"; }
menu_closed() { skin_shown Window.bmp "8 72 97 8"; }

open_menu() {
    menu_open || click B1
    wait_until "$SOON" menu_open || fail "B1 did not open the mode menu"
}

# Chooses an item of the mode menu ("m1" to "m5") as a user does: B1, then the item.
choose() {
    open_menu
    click "$1"
    wait_until "$SOON" menu_closed || fail "the mode menu did not close after $1"
}

# True when the menu item $1 shows the highlight: its top and bottom pixel rows in one
# colour that the menu bitmap does not have there. Its sides are checked by menu_open.
highlighted() {
    local x y w h row colours top bottom
    read -r x y w h <<<"${AT[$1]}"
    snap
    for row in $y $((y + h - 1)); do
        colours+=" $(convert "$WORK/window.png[${w}x1+$x+$row]" -format '%k:%[pixel:p{0,0}]' info:)"
        skin_in_snap Menu.bmp "$x $row $w 1" && return 1
    done
    read -r top bottom <<<"$colours"
    [ "$top" = "$bottom" ] && [ "${top%%:*}" = 1 ]
}

# The number of entries a list (a name of AT) shows, counted as lines of text.
list_entries() {
    local x y w h
    read -r x y w h <<<"${AT[$1]}"
    grab $((MAIN_X + x + 2)) $((MAIN_Y + y + 2)) $((w - 4)) $((h - 4)) "$WORK/list.png"
    text_lines "$WORK/list.png"
}
list_holds() { [ "$(list_entries "$1")" = "$2" ]; }
expect_entries() {
    wait_until "$SOON" list_holds "$1" "$2" || fail "$1 shows $(list_entries "$1") entries, not $2"
}

# Clicks the first entry of a list.
open_first() {
    local x y w h
    read -r x y w h <<<"${AT[$1]}"
    click_point $((x + 30)) $((y + 8))
}

disk_browser_shown() { skin_shown Bok.bmp "${BARE_DISK_BROWSER[@]}"; }
# A folder list's panel: the panel bitmap around the list, the list over the disk browser's gaps.
folder_panel_shown() {
    skin_shown Bok.bmp "${BARE_DISK_BROWSER[@]:0:4}" &&
        ! skin_in_snap Bok.bmp "${BARE_DISK_BROWSER[4]}" && ! skin_in_snap Bok.bmp "${BARE_DISK_BROWSER[5]}"
}

# Shows a browse panel through its hot spot ("disky", "obrazky", "zvuky", "videoklipy").
show_panel() {
    click "$1"
    if [ "$1" = disky ]; then
        wait_until "$SOON" disk_browser_shown || fail "the hot spot \"$1\" did not show the disk browser"
    else
        wait_until "$SOON" folder_panel_shown || fail "the hot spot \"$1\" did not show a folder list"
    fi
}
