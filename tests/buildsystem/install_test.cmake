# Installs the build under a scratch DESTDIR with the prefix /usr and checks what lands where: exactly the
# two programs, the desktop entry and its icon; the entry valid and naming both; the terminal program runs.
#   -DBUILD_DIR=the build -DSOURCE_ROOT=repository -DWORK=scratch folder
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(root ${WORK}/root)
set(failures)

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT installed)
set(expected usr/bin/kovalith usr/bin/kovalith-tui usr/share/applications/kovalith.desktop
             usr/share/icons/hicolor/256x256/apps/kovalith.png)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed files:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(program kovalith kovalith-tui)
  execute_process(COMMAND test -x ${root}/usr/bin/${program} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND failures "usr/bin/${program} is not executable")
  endif()
endforeach()

# The installed terminal program refuses a missing folder with its message and exit code 1.
execute_process(COMMAND ${root}/usr/bin/kovalith-tui ${WORK}/no-such-folder
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE /dev/null)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^Klasör bulunamadı: ")
  list(APPEND failures "the installed kovalith-tui answered a missing folder with ${rc} and \"${err}\"")
endif()

# The desktop entry: valid, started as `kovalith` with one folder, and naming the installed icon.
set(entry ${root}/usr/share/applications/kovalith.desktop)
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  list(APPEND failures "desktop-file-validate is missing (scripts/bootstrap installs desktop-file-utils)")
else()
  execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT rc EQUAL 0 OR NOT log STREQUAL "")
    list(APPEND failures "desktop-file-validate: ${log}")
  endif()
endif()
file(STRINGS ${entry} lines)
foreach(want "Type=Application" "Exec=kovalith %f" "Icon=kovalith" "Terminal=false" "StartupWMClass=kovalith")
  if(NOT want IN_LIST lines)
    list(APPEND failures "the desktop entry lacks the line \"${want}\"")
  endif()
endforeach()

# The icon: the program's own PNG, 256 by 256 as its folder says (the IHDR width and height words).
set(icon ${root}/usr/share/icons/hicolor/256x256/apps/kovalith.png)
file(READ ${icon} head LIMIT 24 HEX)
if(NOT head MATCHES "^89504e470d0a1a0a0000000d4948445200000100" OR NOT head MATCHES "00000100$")
  list(APPEND failures "the icon is not a 256 by 256 PNG (its first bytes: ${head})")
endif()
file(SHA256 ${icon} installed_digest)
file(SHA256 ${SOURCE_ROOT}/src/main/assets/kovalith.png source_digest)
if(NOT installed_digest STREQUAL source_digest)
  list(APPEND failures "the installed icon differs from src/main/assets/kovalith.png")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "installed as expected")
