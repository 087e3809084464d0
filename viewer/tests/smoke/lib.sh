# SPDX-License-Identifier: MIT
# Helpers for driving the real programs under Xvfb, from outside, as a user would.

# Starts Xvfb on a free display (1280 x 1024) and exports DISPLAY.
start_x_server() {
    local n
    for n in $(seq 90 150); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
            XVFB_PID=$!
            export DISPLAY=":$n"
            local i
            for i in $(seq 1 100); do
                if xdpyinfo >/dev/null 2>&1; then return 0; fi
                sleep 0.05
            done
            echo "Xvfb did not start on :$n" >&2
            return 1
        fi
    done
    echo "no free X display" >&2
    return 1
}

# A throw-away home and config folder, so nothing touches the user's settings.
isolate_settings() {
    export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

stop_everything() {
    local pid
    for pid in ${PROGRAM_PID:-} ${XVFB_PID:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Prints "x y width height name" for each visible window of the program.
visible_windows() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null); do
        local X Y WIDTH HEIGHT
        eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
        echo "$X $Y $WIDTH $HEIGHT $(xdotool getwindowname "$id" 2>/dev/null)"
    done
}

# Waits up to $2 ms for a visible window whose line matches the regex $1.
wait_for_window() {
    local pattern=$1 deadline=$(($(now_ms) + $2))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        if visible_windows | grep -Eq "$pattern"; then return 0; fi
        sleep 0.05
    done
    return 1
}

fail() {
    echo "FAIL: $*" >&2
    echo "visible windows:" >&2
    visible_windows >&2 || true
    import -window root "$WORK/failure.png" 2>/dev/null && cp "$WORK/failure.png" "$ARTIFACTS/failure.png"
    exit 1
}

# Number of pixels that differ between two pictures.
pixel_difference() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

# Saves the screen region x y width height of the main window (at MAIN_X, MAIN_Y) to a file.
window_region() {
    import -window root "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "$3x$4+$((MAIN_X + $1))+$((MAIN_Y + $2))" +repage "$5"
}

# The colour of one pixel of a picture, as "r,g,b" from 0 to 255.
pixel_at() {
    convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:
}

# The number of distinct colours in a picture.
colour_count() {
    convert "$1" -format "%k" info:
}

# Clicks at a point of the main window, as a user does.
click_window() {
    xdotool mousemove $((MAIN_X + $1)) $((MAIN_Y + $2)) click 1
    sleep 0.3
}

# Waits up to $2 ms for a visible window titled exactly $1 and prints its id.
wait_for_title() {
    local deadline=$(($(now_ms) + $2)) id
    while [ "$(now_ms)" -lt "$deadline" ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Saves a screenshot of one window.
window_shot() {
    import -window root "$WORK/screen.png"
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$2"
}

# The number of strongly red pixels in a picture (the critical icon of a message box).
red_pixels() {
    convert "$1" -fx "(r>0.7 && g<0.35 && b<0.35) ? 1 : 0" -format "%[fx:mean*w*h]" info:
}

# The number of strongly yellow or orange pixels (the exclamation icon of a message box).
yellow_pixels() {
    convert "$1" -fx "(r>0.8 && g>0.5 && b<0.3) ? 1 : 0" -format "%[fx:mean*w*h]" info:
}
