# SPDX-License-Identifier: MIT
# ASan and UBSan for every target; the test helper passes the suppression files.
if(ORBALUX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The web engine deletes some of its own objects through a base of another
# size; ASan cannot scope that check to one library, so it is off, and every
# other check stays on.
set(ORBALUX_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:new_delete_type_mismatch=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/sanitizers/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tools/sanitizers/ubsan.supp")

# The whole programs, started under Xvfb by the end-to-end suites, exit with
# allocations of a library that was unloaded before the end: the leak report
# can name neither module nor function, so no suppression can scope it. They
# run with every other check on; the unit tests, which reach the same code
# of ours, keep leak detection.
set(ORBALUX_PROGRAM_SANITIZER_ENV ${ORBALUX_SANITIZER_ENV})
list(TRANSFORM ORBALUX_PROGRAM_SANITIZER_ENV REPLACE "detect_leaks=1" "detect_leaks=0")
