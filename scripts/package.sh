#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package orbalux_<version>_amd64.deb into build-package/ and
# checks it with lintian. The tree is a Release build for the prefix /usr with
# Debian's hardening flags, made with the Unix Makefiles generator (CMake's default).
# Usage: scripts/package.sh   (the packages it needs: scripts/install-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

# Only what the package holds is built (the programs, the files beside them,
# the manual pages): cpack installs without building everything first. The
# tests and the benchmarks are not even configured.
cmake -S . -B "$build_dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DORBALUX_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_STRIP="$PWD/packaging/strip.sh" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build_dir" --target viewer run program_assets packaging_docs -- -j"$(nproc)"
rm -f "$build_dir"/orbalux_*.deb
(cd "$build_dir" && cpack -G DEB)

deb=$(ls "$build_dir"/orbalux_*_amd64.deb)
# Errors fail the build; warnings are shown, to be fixed or explained in packaging/lintian-overrides.
lintian --fail-on error --display-info "$deb"
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
