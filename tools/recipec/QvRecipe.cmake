# qv_compile_recipe(<script> <compiled> [TARGET <name>])
# Compiles a recipe script into a compiled recipe at build time with recipec;
# the target (default recipe_<name of compiled>) is part of ALL.
function(qv_compile_recipe script compiled)
  cmake_parse_arguments(R "" "TARGET" "" ${ARGN})
  get_filename_component(script ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(compiled ${compiled} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT R_TARGET)
    get_filename_component(name ${compiled} NAME_WE)
    set(R_TARGET recipe_${name})
  endif()
  add_custom_command(OUTPUT ${compiled}
    COMMAND recipec ${script} ${compiled}
    DEPENDS recipec ${script}
    COMMENT "Compiling recipe ${script}"
    VERBATIM)
  add_custom_target(${R_TARGET} ALL DEPENDS ${compiled})
endfunction()
