#!/bin/sh
# SPDX-License-Identifier: MIT
# Strips a program as Debian's packaging tools do: its symbols and the
# compiler's notes (.comment, .note), which a user's copy does not need.
exec strip --remove-section=.comment --remove-section=.note "$@"
