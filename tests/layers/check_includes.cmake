# Reads every #include "..." below src/ and fails, naming the rule, when a
# layer includes one it may not see. Run by ctest as LayerBoundaries:
#   cmake -DSOURCE_DIR=<project>/src -P check_includes.cmake
#
# Each folder's rule: the folders its files may include from. A folder of
# src/ with no rule fails too, so that a new layer states its place.

cmake_minimum_required(VERSION 3.20)

set(layers
    "program"       # the system's own code sees only the PC and the readers
    "formats"       # pure readers of picture files: bytes in, cells out
    "console"       # the emulated PC: declares the host seam, sees no one
    "host/terminal" # the hosts: implement the console's seam
    "host/headless"
    "host/window"
    "host/graphics"
    "pixels"        # cells to pixels: knows nothing of the PC or the program
    "commands"      # Unix-style commands that need no emulated PC
    "png_export"    # the sibling program that draws a picture into a PNG
    "packs"         # archives read as folders, over libarchive loaded on first use
    "files"         # the real machine's files: which links are followed
    "machine")      # the ground floor: the PC's colours, text geometry, key codes
# Every rule names machine, the ground floor: every layer may build on it,
# and it on nothing else.
set(may_include_program "program;console;formats;machine")
set(may_include_formats "formats;machine")
set(may_include_console "console;packs;files;machine")
set(may_include_host/terminal "host/terminal;console;formats;machine")
set(may_include_host/headless "host/headless;console;formats;machine")
set(may_include_host/window "host/window;console;pixels;formats;machine")
set(may_include_host/graphics "host/graphics;host/terminal;host/window;console;pixels;formats;machine")
set(may_include_pixels "pixels;formats;machine")
set(may_include_commands "commands;formats;pixels;packs;machine")
set(may_include_png_export "png_export;formats;pixels;packs;files;machine")
set(may_include_packs "packs;machine")
set(may_include_files "files;machine")
set(may_include_machine "machine")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes.cmake: pass -DSOURCE_DIR=<project>/src")
endif()

# The layer a path below src/ belongs to (empty for src/main.cpp, the
# wiring, which may include every layer), or NONE for a folder with no rule.
function(layer_of relative out)
  if(NOT relative MATCHES "/")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  foreach(layer IN LISTS layers)
    if(relative MATCHES "^${layer}/")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} NONE PARENT_SCOPE)
endfunction()

# Where a quoted include is found, as the compiler looks: beside the file,
# then below src/. Empty when it is not a project header.
function(resolve file name out)
  get_filename_component(dir ${file} DIRECTORY)
  set(found "")
  foreach(candidate "${dir}/${name}" "${SOURCE_DIR}/${name}")
    get_filename_component(candidate ${candidate} ABSOLUTE)
    if(EXISTS ${candidate} AND candidate MATCHES "^${SOURCE_DIR}/")
      file(RELATIVE_PATH found ${SOURCE_DIR} ${candidate})
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults "")
foreach(relative IN LISTS sources)
  layer_of(${relative} layer)
  if(layer STREQUAL "")
    continue()
  endif()
  if(layer STREQUAL "NONE")
    string(APPEND faults "src/${relative}: its folder has no layer rule; add one to tests/layers/check_includes.cmake and docs/ARCHITECTURE.md\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${relative} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
    resolve(${SOURCE_DIR}/${relative} ${name} target)
    if(target STREQUAL "")
      continue()
    endif()
    layer_of(${target} target_layer)
    if(NOT target_layer IN_LIST may_include_${layer})
      string(REPLACE ";" ", " allowed "${may_include_${layer}}")
      string(APPEND faults
             "src/${relative}: includes \"${name}\" (${target_layer}): "
             "${layer} may include only ${allowed}\n")
    endif()
  endforeach()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "Layer boundaries crossed (see docs/ARCHITECTURE.md):\n${faults}")
endif()
list(LENGTH sources count)
message(STATUS "Layer boundaries hold in ${count} files")
