# SPDX-License-Identifier: MIT
# orbalux_add_test(name SOURCES ... LIBS ...): one GoogleTest executable,
# registered with CTest and run headless.
function(orbalux_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} forms_testsupport GTest::gtest Qt6::Test)
    orbalux_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ORBALUX_SANITIZER_ENV}"
        TIMEOUT 300)
endfunction()
