# The folders of src/ stand on floors: a file may include headers of its own folder and of the
# folders below it, never of one above. FLOORS lists, for every folder, the folders directly
# below it; a folder may include what any chain of entries reaches. A module that a lower one
# must call is reached through an interface the lower one owns (scoremidi for the conversion).
#
# Run: cmake -DSRC_DIR=<a src folder> -P check_floors.cmake   (fails with every wrong include)
set(FLOORS
  "platform/core:"
  "platform/gfx: platform/core"
  "platform/gui: platform/core"
  "platform/scan: platform/core"
  "platform/timing: platform/core"
  "notation: platform/gfx"
  "scoremidi: platform/core"
  "store: notation scoremidi"
  "midi: scoremidi platform/gfx"
  "scorecontext: store"
  "scorefile: scorecontext midi"
  "images: platform/gfx platform/scan"
  "textocr: images"
  "recognition/geometry: images store"
  "recognition/classifiers: recognition/geometry"
  "recognition/driver: recognition/classifiers textocr scorecontext"
  "editor: scorecontext"
  "convert: editor midi platform/timing"
  "structure: convert"
  "document: structure scorefile recognition/driver"
  "scorestructure: document"
  "playback: editor midi platform/timing platform/gui"
  "view: document platform/gui"
  "imagewin: document platform/gui"
  "recognition/gui: recognition/driver imagewin"
  "sequencer: playback scorecontext platform/gui"
  "dialogs: scorestructure platform/gui"
  "app: dialogs sequencer recognition/gui imagewin view playback scorestructure platform/scan")

cmake_minimum_required(VERSION 3.25)

if(NOT SRC_DIR)
  message(FATAL_ERROR "usage: cmake -DSRC_DIR=<src folder> -P check_floors.cmake")
endif()

# The direct entries, as variables below_<folder> (slashes become underscores).
set(folders)
foreach(entry IN LISTS FLOORS)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${entry}")
  set(folder "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" below)
  separate_arguments(below UNIX_COMMAND "${below}")
  string(REPLACE "/" "_" key "${folder}")
  set(below_${key} ${below})
  list(APPEND folders ${folder})
endforeach()

# What each folder reaches (reach_<folder>), walking the entries; a folder met again on its own
# path is a cycle in the table itself.
function(reach folder path)
  string(REPLACE "/" "_" key "${folder}")
  if(DEFINED reach_${key})
    set(reach_${key} ${reach_${key}} PARENT_SCOPE)
    return()
  endif()
  if(folder IN_LIST path)
    message(FATAL_ERROR "the floors table has a cycle: ${path};${folder}")
  endif()
  if(NOT folder IN_LIST folders)
    message(FATAL_ERROR "the floors table names '${folder}', which has no entry of its own")
  endif()
  set(all)
  foreach(b IN LISTS below_${key})
    reach(${b} "${path};${folder}")
    string(REPLACE "/" "_" bkey "${b}")
    list(APPEND all ${b} ${reach_${bkey}})
    set(reach_${bkey} ${reach_${bkey}} PARENT_SCOPE)
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(reach_${key} ${all} PARENT_SCOPE)
endfunction()
foreach(folder IN LISTS folders)
  reach(${folder} "")
endforeach()

# The folder a path below src/ belongs to: platform/ and recognition/ hold one module a
# subfolder, every other top folder is one module.
function(folder_of path out)
  string(REGEX MATCH "^(platform|recognition)/[^/]+/" sub "${path}")
  if(sub)
    string(REGEX REPLACE "/$" "" sub "${sub}")
    set(${out} "${sub}" PARENT_SCOPE)
  else()
    string(REGEX MATCH "^[^/]+" top "${path}")
    set(${out} "${top}" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE files RELATIVE ${SRC_DIR} ${SRC_DIR}/*.h ${SRC_DIR}/*.cpp)
set(wrong)
set(unknown)
foreach(file IN LISTS files)
  folder_of("${file}" from)
  if(NOT from IN_LIST folders)
    list(APPEND unknown "${from}")
    continue()
  endif()
  string(REPLACE "/" "_" key "${from}")
  file(STRINGS ${SRC_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(header "${CMAKE_MATCH_1}")
    folder_of("${header}" to)
    if(to STREQUAL from OR to IN_LIST reach_${key})
      continue()
    endif()
    if(NOT EXISTS ${SRC_DIR}/${header})
      continue()  # not one of ours (a system header spelled with quotes)
    endif()
    list(APPEND wrong "  ${file} includes ${header} (${from} may not reach ${to})")
  endforeach()
endforeach()

if(unknown)
  list(REMOVE_DUPLICATES unknown)
  list(JOIN unknown ", " unknown)
  message(FATAL_ERROR "folders of src/ with no entry in the floors table (add each where it stands): ${unknown}")
endif()
if(wrong)
  list(LENGTH wrong count)
  list(JOIN wrong "\n" wrong)
  message(FATAL_ERROR "${count} include(s) run up a floor:\n${wrong}")
endif()
list(LENGTH files count)
message(STATUS "floors kept by the includes of ${count} files")
