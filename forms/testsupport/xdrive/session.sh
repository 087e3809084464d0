# SPDX-License-Identifier: MIT
# Timing, failure reports and the throw-away settings of a real-window test.

now_ms() { echo $(($(date +%s%N) / 1000000)); }

SESSION_STARTED=$(now_ms)
# How long to wait for the program to react to the user, in ms: far longer than
# it takes on a busy machine, as waiting ends once it has reacted.
SOON=10000
CURRENT_STEP="start"

# Sets up WORK, a temporary folder removed at the end with everything the
# test started, and ARTIFACTS, the folder $1 emptied for this run's
# screenshots and logs, which stays.
begin_session() {
    WORK=$(mktemp -d)
    rm -rf "$1"
    mkdir -p "$1"
    ARTIFACTS=$(realpath "$1")
    trap 'stop_everything; rm -rf "$WORK"' EXIT
}

# Names the step that runs now, for the log and for a failure report.
step() {
    CURRENT_STEP=$1
    echo "[$(($(now_ms) - SESSION_STARTED)) ms] $1"
}

# Runs a command every 50 ms until it succeeds; fails after $1 milliseconds.
wait_until() {
    local deadline=$(($(now_ms) + $1))
    shift
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Reports a failure with the step, the program's windows and a screenshot, and ends the test.
fail() {
    echo "FAIL in \"$CURRENT_STEP\": $*" >&2
    if [ -n "${PROGRAM_PID:-}" ] && ! program_running; then
        local status=0
        wait "$PROGRAM_PID" || status=$?
        echo "the program is gone, status $status$([ "$status" -gt 128 ] && echo ", signal $((status - 128))")" >&2
    fi
    echo "visible windows of the program:" >&2
    visible_windows >&2 || true
    import -window root "$ARTIFACTS/failure.png" 2>/dev/null &&
        echo "screenshot: $ARTIFACTS/failure.png" >&2
    exit 1
}

# A home, config and runtime folder of the run's own, so nothing touches the user's settings.
isolate_settings() {
    export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
    export XDG_DATA_HOME="$WORK/data" XDG_RUNTIME_DIR="$WORK/runtime"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR DBUS_SESSION_BUS_ADDRESS
}

# Starts a program in the background as PROGRAM_PID, its output in the artifacts.
start_program() {
    local log=$1
    shift
    "$@" >"$ARTIFACTS/$log" 2>&1 &
    PROGRAM_PID=$!
}

program_running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }
program_ended() { ! program_running; }

# Waits up to $1 ms for the program to end by itself and checks that it ended well.
expect_program_end() {
    wait_until "$1" program_ended || fail "the program still runs $1 ms later"
    local status=0
    wait "$PROGRAM_PID" || status=$?
    PROGRAM_PID=
    [ "$status" = 0 ] || fail "the program ended with status $status"
}

# Ends whatever the test started, each by its own process id.
stop_everything() {
    local pid
    for pid in ${PROGRAM_PID:-} ${WM_PID:-} ${XVFB_PID:-}; do
        end_process "$pid"
    done
}

# Asks a process to end; after 5 s it is made to.
end_process() {
    kill "$1" 2>/dev/null || return 0
    local tries
    for tries in $(seq 1 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
