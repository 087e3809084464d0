#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shows that the package's Depends is complete: installs it into a minimal
# Debian 12 root (debootstrap --variant=minbase, from the package source apt
# uses here), where nothing but its dependencies can supply what it needs, then
# starts the installed viewer and install finisher there under Xvfb long enough
# to see that every library and plugin they load is present.
# Usage: scripts/check-package-depends.sh [PACKAGE.deb]   (needs root, debootstrap; takes minutes)
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-$(ls build-package/orbalux_*_amd64.deb)}
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}
root=$(mktemp -d /var/tmp/orbalux-minbase.XXXXXX)
trap 'umount "$root/proc" 2>/dev/null || true; rm -rf "$root" "$root.log"' EXIT

echo "minimal Debian 12 root from $mirror in $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || {
    tail -n 20 "$root.log"
    exit 1
}
cp "$deb" "$root/tmp/"
mount -t proc proc "$root/proc"
chroot "$root" apt-get update -q
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tmp/$(basename "$deb")" xvfb
# Every shared library of the programs and of the plugins they load resolves.
# shellcheck disable=SC2016 # expanded by the root's shell
missing=$(chroot "$root" sh -c 'for f in /usr/lib/orbalux/viewer /usr/lib/orbalux/run \
    /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so \
    /usr/lib/x86_64-linux-gnu/qt6/plugins/multimedia/*.so /usr/lib/qt6/libexec/QtWebEngineProcess; do
    ldd "$f" | grep "not found" | sed "s|^|$f: |"; done')
[ -z "$missing" ] || {
    echo "libraries missing: $missing" >&2
    exit 1
}
# Both programs start and stay up for 8 s in the bare root, each on an X
# server of its own that has ended before the next starts.
for program in orbalux-viewer orbalux-run; do
    chroot "$root" sh -c "Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & x=\$!; sleep 2;
        HOME=/tmp DISPLAY=:7 timeout 8 $program >/tmp/$program.log 2>&1; status=\$?; kill \$x; wait \$x;
        [ \$status = 124 ] || { cat /tmp/$program.log; exit 1; }" ||
        {
            echo "$program did not keep running in the minimal root" >&2
            exit 1
        }
    echo "$program runs in the minimal root"
done
echo "Depends is complete"
