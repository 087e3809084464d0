#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program that checks refusals by file permissions. Root reads and
# lists files whatever their permissions say, so as root the program runs
# without the two capabilities that let it (the files it makes stay its own):
# its refusals are then tested, not skipped.
# Usage: withoutoverrides.sh PROGRAM [ARGUMENTS...]
if [ "$(id -u)" = 0 ]; then
    exec setpriv --bounding-set -dac_override,-dac_read_search -- "$@"
fi
exec "$@"
