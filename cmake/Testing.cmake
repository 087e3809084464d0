# SPDX-License-Identifier: MIT
# orbalux_add_test(name [FORMATS] SOURCES ... LIBS ...): one GoogleTest
# executable, registered with CTest and run headless. FORMATS: a test of
# forms_formats alone, without the runtime and its test support.
function(orbalux_add_test name)
    cmake_parse_arguments(ARG "FORMATS" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set(support forms_testsupport)
    if(ARG_FORMATS)
        set(support forms_formats_testsupport)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support} GTest::gtest Qt6::Test)
    orbalux_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ORBALUX_SANITIZER_ENV}"
        TIMEOUT 300)
endfunction()
