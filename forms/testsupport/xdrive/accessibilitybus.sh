# SPDX-License-Identifier: MIT
# The accessibility bus a screen reader listens on, for a real-window test:
# a session bus of the test's own with at-spi2-core's bus launcher on it, and
# Qt's bridge switched on in the programs the test starts.

ATSPI_DRIVE="$(dirname "${BASH_SOURCE[0]}")/atspi.py"

# Starts the session bus and the accessibility bus; needs DISPLAY and WORK.
start_accessibility_bus() {
    local started
    started=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || return 1
    export DBUS_SESSION_BUS_ADDRESS=${started%%$'\n'*}
    DBUS_PID=${started##*$'\n'}
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/at-spi-bus.log" 2>&1 &
    ATSPI_LAUNCHER_PID=$!
    wait_until 15000 accessibility_bus_ready || {
        echo "the accessibility bus did not start" >&2
        return 1
    }
    # Qt's bridge turns on by itself when a screen reader runs; the test is the screen reader.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

accessibility_bus_ready() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

# Ends the buses, each by its process id.
stop_accessibility_bus() {
    local pid
    for pid in ${ATSPI_LAUNCHER_PID:-} ${DBUS_PID:-}; do
        end_process "$pid"
    done
}

# Runs a command of atspi.py on the program PROGRAM_PID.
# Debian's own Python, which the bindings are installed for, whatever else is first on the PATH.
bus() { ATSPI_PID=$PROGRAM_PID /usr/bin/python3 "$ATSPI_DRIVE" "$@"; }
