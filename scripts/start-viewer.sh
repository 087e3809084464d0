#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a fresh Debian 12 machine, builds, and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh
exec build/program/viewer
