# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the folder rule and the floors of src/. The rule: a folder holds
# core code, its windows/ folder holds its windows; so a file outside any
# windows/ folder includes no Qt header and nothing from a windows/ folder.
# The floors: every file includes only its own folder's floor and the floors
# below it, and a window folder includes no other subsystem's window folder
# (windows hear of each other through the application object) but the
# shared ones (gui/windows for zorbel, tools/common/windows for the tools).
#
#   cmake -DSRC=<source>/src -P check_floors.cmake
#
# Prints every include that breaks a rule and fails when there is one; with
# -DLIST=ON it also prints the count of files and lines per floor.

cmake_minimum_required(VERSION 3.25)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<source>/src -P check_floors.cmake")
endif()

# Folder -> floor, longest folder first so that "render/windows" wins over
# "render". The core's floors, then the shared window code, then the window
# folders in the same order as their cores, then the front ends.
set(ZB_FLOORS
  "gui/windows=7" "render/windows=8" "setup/windows=9" "curves/windows=9" "viewer/windows=10"
  "app/windows=12"
  "foundation=0" "imaging=1" "library=2" "model=3" "render=4" "setup=5" "curves=5" "export=5"
  "viewer=6" "tools=9" "cli=11")
# Window folders every window may include: what zorbel's windows share and
# what the tools' windows share. The application's folder includes them all.
set(ZB_SHARED_WINDOWS "gui/windows" "tools/common/windows")
set(ZB_TOP_WINDOWS "app/windows")

# The windows/ folder a path lies in ("viewer/windows" for
# "viewer/windows/main_window.h"), empty outside any.
function(zb_windows_of path out)
  string(REGEX MATCH "^(.*/)?windows/" head "${path}")
  string(REGEX REPLACE "/$" "" head "${head}")
  set(${out} "${head}" PARENT_SCOPE)
endfunction()

function(zb_folder_of path out_folder out_floor)
  foreach(entry IN LISTS ZB_FLOORS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 floor)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${folder}/")
      set(${out_folder} "${folder}" PARENT_SCOPE)
      set(${out_floor} "${floor}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_folder} "" PARENT_SCOPE)
  set(${out_floor} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
list(SORT files)
set(broken 0)
set(unknown 0)
foreach(file IN LISTS files)
  zb_folder_of("${file}" folder floor)
  if(floor STREQUAL "")
    message("no floor for ${file}")
    math(EXPR unknown "${unknown} + 1")
    continue()
  endif()
  file(STRINGS "${SRC}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  if(LIST)
    file(READ "${SRC}/${file}" text)
    string(REGEX MATCHALL "\n" newlines "${text}")
    list(LENGTH newlines n)
    math(EXPR zb_lines_${floor} "${zb_lines_${floor}} + ${n}")
    math(EXPR zb_files_${floor} "${zb_files_${floor}} + 1")
  endif()
  zb_windows_of("${file}" windows)
  if(windows STREQUAL "")
    file(STRINGS "${SRC}/${file}" qt_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    foreach(line IN LISTS qt_lines)
      string(STRIP "${line}" line)
      message("qt: ${file} is outside any windows/ folder and has ${line}")
      math(EXPR broken "${broken} + 1")
    endforeach()
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" target "${line}")
    if(NOT target MATCHES "/")
      continue()  # a header beside the file
    endif()
    zb_folder_of("${target}" tfolder tfloor)
    if(tfloor STREQUAL "")
      continue()  # not one of ours (generated or test headers)
    endif()
    zb_windows_of("${target}" twindows)
    if(windows STREQUAL "" AND NOT twindows STREQUAL "")
      message("core: ${file} is outside any windows/ folder and includes the window ${target}")
      math(EXPR broken "${broken} + 1")
    elseif(tfloor GREATER floor)
      message("up: ${file} (${folder}) includes ${target} (${tfolder})")
      math(EXPR broken "${broken} + 1")
    elseif(NOT windows STREQUAL "" AND NOT twindows STREQUAL "" AND NOT twindows STREQUAL windows
           AND NOT windows IN_LIST ZB_TOP_WINDOWS AND NOT twindows IN_LIST ZB_SHARED_WINDOWS)
      message("across: ${file} (${windows}) includes the window ${target} (${twindows})")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

if(LIST)
  foreach(floor RANGE 0 12)
    if(DEFINED zb_files_${floor})
      set(names "")
      foreach(entry IN LISTS ZB_FLOORS)
        if(entry MATCHES "=${floor}$")
          string(REGEX REPLACE "=.*" "" f "${entry}")
          list(APPEND names "${f}")
        endif()
      endforeach()
      message("floor ${floor} (${names}): ${zb_files_${floor}} files, ${zb_lines_${floor}} lines")
    endif()
  endforeach()
endif()

if(broken GREATER 0 OR unknown GREATER 0)
  message(FATAL_ERROR "${broken} includes break the floors of src/, ${unknown} files have no floor")
endif()
