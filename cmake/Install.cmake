# SPDX-License-Identifier: MIT
# cmake --install lays out the program folder under the prefix as the build
# tree has it (the programs and every file beside them), with launchers on
# the PATH and the icon in the icon theme. run's desktop entry and its rule
# are in run/CMakeLists.txt.

install(TARGETS viewer RUNTIME DESTINATION "${ORBALUX_INSTALL_PROGRAM_DIR}")
# The skin, its description, the pages and the hot folders with their samples;
# the programs are installed as targets and the build tree's desktop entry,
# which names build-tree paths, is replaced by the installed one.
install(DIRECTORY "${ORBALUX_PROGRAM_DIR}/"
        DESTINATION "${ORBALUX_INSTALL_PROGRAM_DIR}"
        USE_SOURCE_PERMISSIONS
        REGEX "/(viewer|run|pelkar-orbalux\\.desktop)$" EXCLUDE)

foreach(size 16 32 48)
    install(FILES "${ORBALUX_ARTWORK_DIR}/icon-${size}.png"
            DESTINATION "share/icons/hicolor/${size}x${size}/apps"
            RENAME pelkar-orbalux.png)
endforeach()

# Symbolic links, so that each program still finds its folder beside it.
foreach(program viewer run)
    install(CODE "
        set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/orbalux-${program}\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
        message(STATUS \"Installing: \${link}\")
        file(CREATE_LINK \"../${ORBALUX_INSTALL_PROGRAM_DIR}/${program}\" \"\${link}\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")
    ")
endforeach()

# run's command line and the desktop entry name the prefix the build was
# configured with; another prefix at install time would leave them pointing
# nowhere (DESTDIR, which stages the same prefix, is fine).
install(CODE "
    if(NOT \"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
        message(WARNING \"run and its desktop entry were built for the prefix ${CMAKE_INSTALL_PREFIX}, \"
                        \"not \${CMAKE_INSTALL_PREFIX}: configure the build with -DCMAKE_INSTALL_PREFIX instead\")
    endif()
")
