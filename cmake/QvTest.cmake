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
