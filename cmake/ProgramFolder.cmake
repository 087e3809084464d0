# SPDX-License-Identifier: MIT
# The programs and the files that lie beside them share one folder, so App.Path
# finds its files from the build tree exactly as from an installation.
set(ORBALUX_PROGRAM_DIR "${CMAKE_BINARY_DIR}/program")
file(MAKE_DIRECTORY "${ORBALUX_PROGRAM_DIR}")
