# Reads the `#include "x/..."` lines of one module's files against the modules it may include; run by
# kovalith_module before the module compiles.
#   -DMODULE=name -DDIR=folder -DHEADER_MODULES=a,b -DSOURCE_MODULES=a,b,c -DSTAMP=file
# Fails, naming every file and include that reaches past the declared modules; touches STAMP otherwise.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" header_modules "${HEADER_MODULES}")
string(REPLACE "," ";" source_modules "${SOURCE_MODULES}")

file(GLOB files ${DIR}/*.h ${DIR}/*.cpp)
set(faults)
foreach(file IN LISTS files)
  if(file MATCHES "\\.h$")
    set(allowed ${header_modules})
    set(kind "a header")
  else()
    set(allowed ${source_modules})
    set(kind "a source file")
  endif()
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    # The first folder of the included path; "../" steps out of the module and count as the folder after them.
    if(NOT line MATCHES "\"(\\.\\./)*([^\"/]+)/[^\"]*\"")
      continue()
    endif()
    set(folder ${CMAKE_MATCH_2})
    if(NOT folder IN_LIST allowed)
      get_filename_component(name ${file} NAME)
      string(STRIP "${line}" line)
      list(APPEND faults "  ${MODULE}/${name}: ${line} (${kind} of ${MODULE} may include: ${allowed})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Module ${MODULE} includes modules it does not declare:\n${text}\n"
                      "Declare the module in kovalith_module(${MODULE} ...) or move the code.")
endif()
get_filename_component(stamp_dir ${STAMP} DIRECTORY)
file(MAKE_DIRECTORY ${stamp_dir})
file(TOUCH ${STAMP})
