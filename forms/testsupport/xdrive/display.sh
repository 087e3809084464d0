# SPDX-License-Identifier: MIT
# The X server and the window manager a real-window test runs on.

SCREEN_W=1280
SCREEN_H=1024

# Starts Xvfb on the first free display from :90 up and exports DISPLAY. A test
# that takes the same display at the same moment is noticed through the lock
# file, which then names the other server, and the next display is tried. The
# server never resets when its last client leaves: a program starting during
# a reset would find no display; nor does its screen saver blank the screen.
start_x_server() {
    local n
    for n in $(seq 90 160); do
        if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
        Xvfb ":$n" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -noreset -s 0 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        local deadline=$(($(now_ms) + 20000))
        while kill -0 "$XVFB_PID" 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do
            if [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ] &&
                DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.05
        done
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    done
    echo "no free X display" >&2
    return 1
}

# Starts the window manager $1 ("bare" for none, or "openbox") and waits until it manages the screen.
start_window_manager() {
    case $1 in
    bare) return 0 ;;
    openbox) openbox --sm-disable >"$WORK/openbox.log" 2>&1 & ;;
    *)
        echo "unknown window manager: $1" >&2
        return 1
        ;;
    esac
    WM_PID=$!
    wait_until 15000 window_manager_running || {
        echo "$1 did not take over the screen" >&2
        return 1
    }
}

window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The X server with the window manager $1 on it, as one desktop for the test.
start_desktop() {
    start_x_server
    start_window_manager "$1"
    echo "display $DISPLAY, window manager: $1"
}
