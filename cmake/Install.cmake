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

# Desktop integration for a system-wide installation: the manual pages
# (compressed reproducibly, as Debian's policy asks), the AppStream metadata,
# the copyright and changelog. The system menu entry is installed by run/.
set(orbalux_packaging_dir "${CMAKE_SOURCE_DIR}/packaging")
set(orbalux_compressed_docs)
foreach(page orbalux-viewer.1 orbalux-run.1 changelog)
    set(compressed "${CMAKE_BINARY_DIR}/packaging/${page}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging"
        COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh "${orbalux_packaging_dir}/${page}" "${compressed}"
        DEPENDS "${orbalux_packaging_dir}/${page}"
        VERBATIM)
    list(APPEND orbalux_compressed_docs "${compressed}")
endforeach()
add_custom_target(packaging_docs ALL DEPENDS ${orbalux_compressed_docs})

install(FILES "${CMAKE_BINARY_DIR}/packaging/orbalux-viewer.1.gz" "${CMAKE_BINARY_DIR}/packaging/orbalux-run.1.gz"
        DESTINATION "share/man/man1")
install(FILES "${orbalux_packaging_dir}/sk.pelkar.orbalux.metainfo.xml" DESTINATION "share/metainfo")
install(FILES "${orbalux_packaging_dir}/copyright" "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "share/doc/orbalux")
install(FILES "${orbalux_packaging_dir}/lintian-overrides" DESTINATION "share/lintian/overrides" RENAME orbalux)
