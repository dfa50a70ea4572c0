# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the floors of src/: every file includes only its own folder's floor
# and the floors below it, and a window folder includes no other subsystem's
# window folder (windows hear of each other through the application object).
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
# "render". The core's floors come first, then the shared widget code, then
# the window folders in the same order as their cores, then the front ends.
set(ZB_FLOORS
  "render/windows=8" "setup/windows=9" "setup/core=5" "curves/core=5" "viewer/core=6"
  "export=5" "foundation=0" "imaging=1" "library=2" "model=3" "render=4"
  "gui=7" "curves=9" "tools=9" "viewer=10" "cli=11" "app=12")
# Folders that hold windows: none includes another one's headers.
set(ZB_WINDOW_FOLDERS "render/windows" "setup/windows" "curves" "viewer" "tools")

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
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" target "${line}")
    if(NOT target MATCHES "/")
      continue()  # a header beside the file
    endif()
    zb_folder_of("${target}" tfolder tfloor)
    if(tfloor STREQUAL "")
      continue()  # not one of ours (generated or test headers)
    endif()
    if(tfloor GREATER floor)
      message("up: ${file} (${folder}) includes ${target} (${tfolder})")
      math(EXPR broken "${broken} + 1")
    elseif(NOT tfolder STREQUAL folder AND folder IN_LIST ZB_WINDOW_FOLDERS
           AND tfolder IN_LIST ZB_WINDOW_FOLDERS)
      message("across: ${file} (${folder}) includes the window ${target} (${tfolder})")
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
