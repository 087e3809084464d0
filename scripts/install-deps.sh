#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian 12 package the build, the programs and the tests need.
set -euo pipefail

packages=(
    # toolchain
    cmake ninja-build g++ lld pkg-config git clang-format-14 clang-tidy-14
    # Qt 6 with multimedia, web engine and the extra image formats
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-webengine-dev
    qt6-image-formats-plugins libgl-dev
    # synchronous "can this be played" answer for the media player
    libavformat-dev libavcodec-dev libavutil-dev
    # JPEG and PNG pictures decoded straight into the pixels a screen can show
    libjpeg62-turbo-dev libpng-dev
    # TIFF files Qt's reader refuses
    libtiff-dev
    # pictures in their true colours: embedded and screen colour profiles
    liblcms2-dev libxcb1-dev
    # playback formats
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-plugins-ugly gstreamer1.0-libav timgm6mb-soundfont
    # encoding the sample clip of the program folder
    ffmpeg
    # fonts the captions are sized for
    fonts-liberation2 fonts-dejavu-core
    # tests and benchmarks (Google Benchmark and MagickCore: the benchmarks only, -DORBALUX_BENCH=ON)
    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev ffmpeg libpng-dev libjpeg-turbo-progs
    libmagickcore-6.q16-dev
    # volumes that answer late or never, served in user space by the tests
    libfuse3-dev fuse3
    # the click-to-pixels benchmark: XTest clicks, and feh as the program it is measured against
    libxtst-dev feh
    # independent writers and readers of picture formats for the picture readers' tests
    netpbm icoutils
    # real-window tests
    xvfb xauth xdotool x11-utils imagemagick openbox
    # the accessibility bus and the Python bindings screen readers use, for the tests that drive it
    at-spi2-core dbus-daemon dbus-bin python3-pyatspi gir1.2-atspi-2.0
    # desktop menu installer used by the install finisher
    xdg-utils
    # the Debian package: its dependencies, its checks, and a minimal root to install it into
    dpkg-dev lintian appstream debootstrap
)

# --list prints the packages, one a line, for callers that install them themselves.
if [ "${1:-}" = "--list" ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${packages[@]}"
