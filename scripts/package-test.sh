#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian package as a user would (apt-get install ./….deb), starts
# the installed viewer from its menu entry's command and the install finisher
# under Xvfb, removes the package and checks that none of its files is left.
# It changes the machine's installed packages, so it runs only in CI (CI=true)
# or when asked for with ORBALUX_PACKAGE_TEST=1, and says so when it skips.
# Usage: scripts/package-test.sh [PACKAGE.deb]   (default: builds it with scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${ORBALUX_PACKAGE_TEST:-}" != 1 ] && [ "${CI:-}" != true ]; then
    echo "package test skipped: it installs and removes a system package; run with ORBALUX_PACKAGE_TEST=1 to take it"
    exit 0
fi
if dpkg -s orbalux >/dev/null 2>&1; then
    echo "orbalux is installed on this machine already: the test would remove it" >&2
    exit 1
fi

deb=${1:-}
if [ -z "$deb" ]; then
    scripts/package.sh
    deb=$(ls build-package/orbalux_*_amd64.deb)
fi
deb=$(realpath "$deb")

xdrive=forms/testsupport/xdrive
# shellcheck source=/dev/null
for part in session display screen windows; do source "$xdrive/$part.sh"; done
begin_session build-package/package-test
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
remove_package() { "${sudo_cmd[@]}" apt-get remove -y -q orbalux >"$ARTIFACTS/remove.log" 2>&1; }
trap 'stop_everything; dpkg -s orbalux >/dev/null 2>&1 && remove_package; rm -rf "$WORK"' EXIT

step "apt-get install the package with its dependencies"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "$deb" >"$ARTIFACTS/install.log" 2>&1 ||
    fail "apt-get could not install $deb (see $ARTIFACTS/install.log)"
dpkg -L orbalux >"$WORK/files"
for expected in /usr/bin/orbalux-viewer /usr/bin/orbalux-run /usr/lib/orbalux/viewer /usr/lib/orbalux/Main/Hlavne.bmp \
    /usr/share/applications/pelkar-orbalux.desktop /usr/share/metainfo/sk.pelkar.orbalux.metainfo.xml \
    /usr/share/man/man1/orbalux-viewer.1.gz /usr/share/man/man1/orbalux-run.1.gz \
    /usr/share/icons/hicolor/48x48/apps/pelkar-orbalux.png /usr/share/doc/orbalux/copyright; do
    [ -e "$expected" ] || fail "the package did not install $expected"
done

isolate_settings
start_desktop openbox

step "the viewer from the menu entry's command"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/pelkar-orbalux.desktop | tr -d '"')
[ "$exec_line" = /usr/bin/orbalux-viewer ] || fail "the menu entry starts \"$exec_line\""
start_program viewer.log "$exec_line"
main=$(wait_for_title "Pelkar Orbalux 3.0" 30000) || fail "no main window 30 s after the start"
# The splash hands over to the main window, 640 x 480, once the load is done.
wait_until "$SOON" no_window_sized 300 300 || fail "the splash is still shown beside the main window"
read -r main_x main_y width height <<<"$(window_geometry "$main")"
[ "$width x $height" = "640 x 480" ] || fail "the main window is $width x $height"
# The skin comes from the installed program folder: the logo, a part of the
# window bitmap that no control covers, shows pixel for pixel.
logo_shown() {
    grab $((main_x + 248)) $((main_y + 32)) 328 40 "$WORK/logo.png"
    same_pixels "$WORK/logo.png" "/usr/lib/orbalux/Main/Window.bmp[328x40+248+32]"
}
wait_until "$SOON" logo_shown || fail "the main window does not show the installed skin"
import -window root "$ARTIFACTS/viewer.png"
end_process "$PROGRAM_PID"

step "the install finisher"
start_program run.log orbalux-run
wait_for_title "Pelkar Installer 2.0 - [Záverečné nastavenia]" 15000 >/dev/null || fail "no installer window"
import -window root "$ARTIFACTS/run.png"
end_process "$PROGRAM_PID"
PROGRAM_PID=

step "apt-get remove leaves nothing"
remove_package || fail "apt-get remove failed (see $ARTIFACTS/remove.log)"
left=$(while read -r path; do
    if [ -d "$path" ]; then
        case $path in /usr/lib/orbalux* | /usr/share/doc/orbalux*) echo "$path" ;; esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
        echo "$path"
    fi
done <"$WORK/files")
[ -z "$left" ] || fail "left behind after removal: $left"
step "passed"
