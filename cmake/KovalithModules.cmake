# Core modules as static libraries whose includes of one another are checked in every build.
#
#   kovalith_module(NAME [PUBLIC item...] [PRIVATE item...])
#
# makes the library kovalith_NAME from src/NAME/*.cpp with src/NAME/*.h as its public headers. An item with
# "::" is a library target (Threads::Threads, PkgConfig::GIO); any other item names another module. Before a
# module compiles, every `#include "x/..."` of its files is read: a header may include only its own module
# and its PUBLIC modules, a source file also its PRIVATE ones; anything else fails the build with the file
# and the include. KOVALITH_MODULE_ROOT is the folder that holds the module folders (default: src).
include_guard(GLOBAL)

set(KOVALITH_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)
if(NOT KOVALITH_MODULE_ROOT)
  set(KOVALITH_MODULE_ROOT ${CMAKE_SOURCE_DIR}/src)
endif()

function(kovalith_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kovalith_module(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(dir ${KOVALITH_MODULE_ROOT}/${name})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  if(NOT sources)
    message(FATAL_ERROR "kovalith_module(${name}): no .cpp file in ${dir}")
  endif()

  set(target kovalith_${name})
  add_library(${target} STATIC ${sources})
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${KOVALITH_MODULE_ROOT} FILES ${headers})

  set(header_modules ${name})
  set(source_modules ${name})
  foreach(scope PUBLIC PRIVATE)
    foreach(item IN LISTS arg_${scope})
      if(item MATCHES "::")
        target_link_libraries(${target} ${scope} ${item})
      else()
        target_link_libraries(${target} ${scope} kovalith_${item})
        list(APPEND source_modules ${item})
        if(scope STREQUAL "PUBLIC")
          list(APPEND header_modules ${item})
        endif()
      endif()
    endforeach()
  endforeach()

  # The check, rerun whenever a file of the module changes (a new file reruns CMake through the glob).
  # Lists travel comma-separated: a semicolon would split the argument.
  string(REPLACE ";" "," header_list "${header_modules}")
  string(REPLACE ";" "," source_list "${source_modules}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/include_check/${name}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${name} -DDIR=${dir} -DHEADER_MODULES=${header_list}
            -DSOURCE_MODULES=${source_list} -DSTAMP=${stamp} -P ${KOVALITH_INCLUDE_CHECK}
    DEPENDS ${sources} ${headers} ${KOVALITH_INCLUDE_CHECK}
    COMMENT "Checking the includes of module ${name}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)

  set_property(GLOBAL APPEND PROPERTY KOVALITH_MODULE_TARGETS ${target})
endfunction()
