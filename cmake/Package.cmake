# SPDX-License-Identifier: MIT
# A Debian package of what cmake --install lays out (scripts/package.sh builds
# it). Depends is what the binaries link, found by dpkg-shlibdeps, plus the
# pieces the programs load at run time that no link shows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbalux)
set(CPACK_PACKAGE_VENDOR Pelkar)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pelkar <orbalux@pelkar.sk>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pelkar.sk/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(orbalux_runtime_depends
    # the X platform plugin and the extra picture formats Qt loads as plugins
    # (the web engine's render process, libqt6webenginecore6-bin, comes with
    # the web engine library's own dependencies, as dpkg-shlibdeps finds them)
    qt6-qpa-plugins qt6-image-formats-plugins
    # the media player's formats, MIDI through the bad set's synthesiser and its sound font
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    gstreamer1.0-plugins-ugly gstreamer1.0-libav timgm6mb-soundfont
    # the menu installer the install finisher starts
    xdg-utils
    # the fonts the captions are sized for
    fonts-liberation2 fonts-dejavu-core)
# The media check opens libavformat, libavcodec and libavutil when it first
# runs (forms/media/libav.cpp), so no link shows them: the packages of the
# major versions it was built against.
find_package(PkgConfig REQUIRED)
pkg_check_modules(orbalux_libav REQUIRED libavformat libavcodec libavutil)
foreach(library avformat avcodec avutil)
    string(REGEX MATCH "^[0-9]+" major "${orbalux_libav_lib${library}_VERSION}")
    list(APPEND orbalux_runtime_depends lib${library}${major})
endforeach()
list(JOIN orbalux_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for pictures, texts, sounds and video clips")
# Debian's form: lines under 80 columns, paragraphs apart (CPack adds the
# leading space and turns the empty lines into " .").
set(CPACK_PACKAGE_DESCRIPTION [[
Orbalux shows pictures, text files and audio and video files in one small
skinned window. Pick a viewing mode, find a file in the disk browser or in
one of three hot folders for pictures, sounds and video clips, and click it:
the picture, text or media file shows beside the list.

Pictures open by their content: BMP, JPEG, GIF, PNG, TIFF, icons and
cursors, TGA, PCX, PSD, PICT and more. Texts open in their own encoding,
however large the file. The look comes from a skin chosen in the settings.

The package holds the viewer (orbalux-viewer) and its install finisher
(orbalux-run).]])
include(CPack)
