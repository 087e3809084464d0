# SPDX-License-Identifier: MIT
# The program's windows, found by title and place, and the user's mouse and keys.

# Prints "x y width height" of a window's client area on the screen, as the X
# server translates it: right with or without a window manager's frame.
window_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { if (w == "") exit 1; print x, y, w, h }'
}

# Prints "id x y width height title" for each visible window of the program.
visible_windows() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null); do
        echo "$id $(window_geometry "$id") $(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# The id of a visible window of the program with a client area of $1 x $2, or nothing.
sized() { visible_windows | awk -v w="$1" -v h="$2" '$4 == w && $5 == h { print $1; exit }'; }

window_sized() { [ -n "$(sized "$1" "$2")" ]; }
no_window_sized() { ! window_sized "$1" "$2"; }

# The id of a visible window titled exactly $1, or nothing.
titled() {
    local pattern
    # shellcheck disable=SC2016 # a sed expression, not the shell's
    pattern=$(printf '%s' "$1" | sed 's/[].[*^$()+?{}|\\]/\\&/g')
    xdotool search --onlyvisible --name "^$pattern\$" 2>/dev/null | head -n 1
}

no_window_titled() { [ -z "$(titled "$1")" ]; }

# Prints the id of the visible window titled exactly $1, waiting up to $2 ms for it.
wait_for_title() {
    local id deadline=$(($(now_ms) + $2))
    until id=$(titled "$1") && [ -n "$id" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
    echo "$id"
}

wait_for_title_gone() { wait_until "$2" no_window_titled "$1"; }

# The frame a window manager put around a window: "left right top bottom", zeros without one.
frame_extents() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
    echo "${extents:-0 0 0 0}"
}

# True when window $1 has a client area of $2 x $3 centred on the screen:
# exactly without a window manager; with one, its frame may shift the client
# area by up to the frame's own size.
centred() {
    local x y w h left right top bottom
    read -r x y w h <<<"$(window_geometry "$1")"
    read -r left right top bottom <<<"$(frame_extents "$1")"
    [ "$w" = "$2" ] && [ "$h" = "$3" ] || return 1
    local dx=$((x - (SCREEN_W - w) / 2)) dy=$((y - (SCREEN_H - h) / 2))
    [ "${dx#-}" -le $((left + right)) ] && [ "${dy#-}" -le $((top + bottom)) ]
}

# Brings window $1 to the keyboard, with or without a window manager.
focus_window() {
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true
}

# Answers the message box $1 titled $2 with Enter, as a user does, and waits until it is gone.
answer_box() {
    focus_window "$1"
    xdotool key Return
    wait_for_title_gone "$2" "$SOON"
}

# The mouse, at a point of the screen.
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }
press_at() { xdotool mousemove --sync "$1" "$2" mousedown 1; }
release() { xdotool mouseup 1; }
