# qv_add_test(<name> SOURCES <files...> LIBS <targets...> [SHARDS <n>])
# One GoogleTest executable, registered with CTest as <n> shards (2 unless
# given), <name>_<i>of<n>, each one process that runs every n-th case. A
# sanitizer-built Qt program takes longer to start than most of its cases
# take to run: with a process for each case, starts were most of the suite.
# One case: tests/bin/<name> --gtest_filter=<Suite.Case>.
find_package(GTest REQUIRED)

function(qv_add_test name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SHARDS)
    set(T_SHARDS 2)
  endif()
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
  math(EXPR last "${T_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(shard ${name}_${number}of${T_SHARDS})
    add_test(NAME ${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    # A shard runs many cases: its bound is the sum of theirs on a busy machine.
    set_tests_properties(${shard} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 1800 LABELS ${name})
  endforeach()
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
