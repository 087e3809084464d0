# SPDX-License-Identifier: MIT
# Warnings for our own targets only; Qt's headers come in as system headers.
function(orbalux_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Woverloaded-virtual)
endfunction()
