# Builds a small two-module project with kovalith_module, rewritten for each case in one build folder (so
# every case after the first is also an incremental build), and checks that an include past the declared
# modules fails the build, naming the file and the include, and that declared includes build.
#   -DSOURCE_ROOT=repository -DWORK=scratch folder -DCXX=compiler
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(failures)

# Writes a file only when its text changes, so an unchanged declaration does not rerun CMake.
function(put path text)
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)
endfunction()

# Writes the project: module `low` (low.h, low.cpp) and module `high` declared with HIGH_DEPS, whose high.h
# and high.cpp hold the given include lines.
function(write_project dir high_deps header_line source_line)
  put(${dir}/CMakeLists.txt
      "cmake_minimum_required(VERSION 3.25)\nproject(layering CXX)\n\
include(${SOURCE_ROOT}/cmake/KovalithModules.cmake)\nkovalith_module(low)\nkovalith_module(high ${high_deps})\n")
  put(${dir}/src/low/low.h "#pragma once\ninline int low_value() { return 1; }\n")
  put(${dir}/src/low/low.cpp "#include \"low/low.h\"\nint low_twice() { return 2 * low_value(); }\n")
  put(${dir}/src/high/high.h "#pragma once\n${header_line}\nint high_value();\n")
  put(${dir}/src/high/high.cpp "#include \"high/high.h\"\n${source_line}\nint high_value() { return 3; }\n")
endfunction()

# Configures (once) and builds the project in DIR; OUT_OK is TRUE when the build succeeded, OUT_LOG its output.
function(build_project dir out_ok out_log)
  if(NOT EXISTS ${dir}/build/CMakeCache.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build -DCMAKE_CXX_COMPILER=${CXX}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(NOT rc EQUAL 0)
      set(${out_ok} FALSE PARENT_SCOPE)
      set(${out_log} "configure failed: ${log}" PARENT_SCOPE)
      return()
    endif()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(rc EQUAL 0)
    set(${out_ok} TRUE PARENT_SCOPE)
  else()
    set(${out_ok} FALSE PARENT_SCOPE)
  endif()
  set(${out_log} "${log}" PARENT_SCOPE)
endfunction()

# One case: the project is built and must either succeed (EXPECT "builds") or fail with a log that
# contains EXPECT.
set(dir ${WORK}/project)
function(layering_case name high_deps header_line source_line expect)
  write_project(${dir} "${high_deps}" "${header_line}" "${source_line}")
  build_project(${dir} ok log)
  if(expect STREQUAL "builds")
    if(NOT ok)
      set(failures "${failures}\n[${name}] should build, but:\n${log}" PARENT_SCOPE)
    endif()
  elseif(ok)
    set(failures "${failures}\n[${name}] should fail the build, but it built" PARENT_SCOPE)
  else()
    string(FIND "${log}" "${expect}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n[${name}] failed without naming \"${expect}\":\n${log}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

set(low_include "#include \"low/low.h\"")
#             case                      high's deps   high.h          high.cpp                  outcome
layering_case(private_dep_in_source     "PRIVATE low" ""              "${low_include}"          "builds")
layering_case(public_dep_in_header      "PUBLIC low"  "${low_include}" ""                       "builds")
layering_case(undeclared_in_source      ""            ""              "${low_include}"
              "high/high.cpp: #include \"low/low.h\"")
layering_case(private_dep_in_header     "PRIVATE low" "${low_include}" ""
              "high/high.h: #include \"low/low.h\"")
layering_case(stepping_out_with_dots    ""            ""              "#include \"../low/low.h\""
              "high/high.cpp: #include \"../low/low.h\"")
layering_case(program_header            "PRIVATE low" ""              "#include \"main/app.h\""
              "high/high.cpp: #include \"main/app.h\"")

# A project that built is checked again when its declaration or a file changes.
layering_case(private_dep_in_source     "PRIVATE low" ""              "${low_include}"          "builds")
file(WRITE ${dir}/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(layering CXX)\n"
     "include(${SOURCE_ROOT}/cmake/KovalithModules.cmake)\n"
     "kovalith_module(low)\nkovalith_module(high)\n")
build_project(${dir} ok log)
if(ok)
  set(failures "${failures}\n[dropped_dep_after_a_build] the rebuild after dropping the dependency passed")
endif()
file(WRITE ${dir}/src/high/high.cpp "#include \"high/high.h\"\nint high_value() { return 3; }\n")
build_project(${dir} ok log)
if(NOT ok)
  set(failures "${failures}\n[dropped_dep_after_a_build] the rebuild without the include failed:\n${log}")
endif()
file(APPEND ${dir}/src/high/high.cpp "${low_include}\n")
build_project(${dir} ok log)
if(ok)
  set(failures "${failures}\n[edited_after_a_build] a new undeclared include in a built module passed")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every case behaved")
