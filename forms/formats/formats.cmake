# SPDX-License-Identifier: MIT
# forms_formats: the parts of the forms runtime that need no widgets, files
# or runtime errors, only bytes and Qt's core and picture types: the text and
# picture readers, the picture stream checks, the file name codec, the file
# pattern matcher and sort keys, the settings file format, the MIDI file
# check and play times. The runtime, its tests and the fuzz targets
# (forms/fuzz, a clang project of its own that includes this file with the
# fuzzer's flags) all build it from this list.
# Its include root is this folder alone: a source here that includes a
# runtime header does not build, and the runtime includes these headers by
# the same paths ("text/rtfreader.h" is forms/formats/text/rtfreader.h).
add_library(forms_formats STATIC
    ${CMAKE_CURRENT_LIST_DIR}/files/names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lists/pattern.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lists/sortkeys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media/midifile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/media/playtime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/bytesource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/colourconversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/jpegreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/pngreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/region.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/anireader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/bmpreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/dib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/embedded.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/iclreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/icons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/keptrows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/macpaintreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/packbits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/pcdreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/pcxreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/pictreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/psdlayers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/psdreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/psdrows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/qtifreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/readers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/tgareader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/tiffreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/readers/upright.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures/streamchecks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings/storeformat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text/codepage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text/rowscanner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text/rtfdocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text/rtfreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text/textdecoding.cpp
)
target_include_directories(forms_formats PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Core and Gui only (QImage, QTextDocument): nothing here may need a widget.
target_link_libraries(forms_formats PUBLIC Qt6::Core Qt6::Gui)
# TIFF files Qt's reader refuses (floating-point samples and the like) are read by libtiff.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
target_link_libraries(forms_formats PRIVATE PkgConfig::LIBTIFF)
# JPEG and PNG pictures, files and streams inside other formats alike, are decoded by
# libjpeg-turbo and libpng straight into the pixels of the region a screen can show.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(forms_formats PRIVATE PkgConfig::LIBJPEG PkgConfig::LIBPNG)
# Pictures in their true colours: embedded colour profiles converted to the screen's.
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
target_link_libraries(forms_formats PRIVATE PkgConfig::LCMS2)
# ZIP-compressed PSD channels.
find_package(ZLIB REQUIRED)
target_link_libraries(forms_formats PRIVATE ZLIB::ZLIB)
set_target_properties(forms_formats PROPERTIES AUTOMOC OFF)
