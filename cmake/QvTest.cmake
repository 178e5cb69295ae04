# qv_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable registered with CTest; the tests run from the program folder.
find_package(GTest REQUIRED)
include(GoogleTest)

function(qv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  # Tests read the command lists from the program folder.
  if(TARGET qv_commandlists)
    add_dependencies(${name} qv_commandlists)
  endif()
  add_dependencies(${name} qv_program_folders)
  target_compile_definitions(${name} PRIVATE QV_BUILD_PROGRAM_DIR="${QV_PROGRAM_DIR}"
    QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# qv_add_x_test(<name> <test target> <gtest filter>)
# The chosen tests of a window test program once more in a real X server of
# their own (Xvfb, with the desktop fonts), where a clipboard, a window manager's
# sizes and real font metrics exist; offscreen shows none of them. No session
# bus: there is none to reach, and the platform's bus thread leaks as it ends.
function(qv_add_x_test name target filter)
  find_program(QV_XVFB_RUN xvfb-run)
  if(NOT QV_XVFB_RUN)
    # A CI run that left these out would still be green.
    if(NOT "$ENV{CI}" STREQUAL "")
      message(FATAL_ERROR "CI is set but xvfb-run was not found, so the X server tests would not run: "
        "install xvfb and xauth (bash tools/setup.sh test does).")
    endif()
    message(STATUS "No xvfb-run: ${name} does not run")
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${QV_XVFB_RUN} -a -s "-screen 0 1600x1000x24"
      env QV_TEST_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: $<TARGET_FILE:${target}> --gtest_filter=${filter}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  # xvfb-run -a picks its display racily: one X server run at a time; they are
  # long, so they start first.
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS xserver RESOURCE_LOCK xserver COST 100000)
endfunction()
