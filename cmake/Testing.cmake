# SPDX-License-Identifier: MIT
# orbalux_add_test(name [FORMATS] [PERMISSIONS] SOURCES ... LIBS ...): one
# GoogleTest executable, registered with CTest and run headless.
# FORMATS: a test of forms_formats alone, without the runtime and its test support.
# PERMISSIONS: the test checks refusals by file permissions, which root would
# read through: run as root, it runs without the capabilities that override them.
# A program whose tests all passed but some skipped ends with 77 (fixtures::runAllTests),
# which CTest shows as skipped.
function(orbalux_add_test name)
    cmake_parse_arguments(ARG "FORMATS;PERMISSIONS" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set(support forms_testsupport)
    if(ARG_FORMATS)
        set(support forms_formats_testsupport)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest Qt6::Test)
    orbalux_warnings(${name})
    if(ARG_PERMISSIONS)
        add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/forms/testsupport/withoutoverrides.sh
                                      $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ORBALUX_SANITIZER_ENV}"
        SKIP_RETURN_CODE 77
        TIMEOUT 300)
endfunction()
