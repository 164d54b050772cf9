# lumivane_forbid_includes(ROOT <dir> FOLDER <folder> FORBID <folders...> [ALLOW <folders...>])
#   Fails the configure step when a header or source of FOLDER (and of its sub-folders) includes a
#   file of one of the FORBID folders, unless that file is or lies in one of the ALLOW paths; the message
#   names the file, the line and the include. Paths are relative to ROOT, the top of the tree, and so
#   are the quoted includes. The folders' tests/ are checked as well: a test of a layer uses the
#   layer's own folders and the test support; one that pairs the layer with a folder above it is
#   that folder's test. Unlike the link check, this one sees a header that a library includes
#   without linking what defines it.

function(_lumivane_within path folders out)
  set(inside FALSE)
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(start STREQUAL "${folder}/" OR path STREQUAL folder)
      set(inside TRUE)
      break()
    endif()
  endforeach()
  set(${out} ${inside} PARENT_SCOPE)
endfunction()

function(lumivane_forbid_includes)
  cmake_parse_arguments(ARG "" "ROOT;FOLDER" "FORBID;ALLOW" ${ARGN})
  file(GLOB_RECURSE files RELATIVE ${ARG_ROOT} ${ARG_ROOT}/${ARG_FOLDER}/*.h ${ARG_ROOT}/${ARG_FOLDER}/*.cpp)
  set(faults)
  foreach(file IN LISTS files)
    file(STRINGS ${ARG_ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    cmake_path(GET file PARENT_PATH folder)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
      # An include written relative to the including file counts by the file it reaches; one from
      # the top counts by its path without "." and ".." steps.
      if(EXISTS ${ARG_ROOT}/${folder}/${included})
        cmake_path(SET included NORMALIZE "${folder}/${included}")
      else()
        cmake_path(SET included NORMALIZE "${included}")
      endif()
      _lumivane_within("${included}" "${ARG_FORBID}" forbidden)
      if(NOT forbidden)
        continue()
      endif()
      _lumivane_within("${included}" "${ARG_ALLOW}" allowed)
      if(NOT allowed)
        list(APPEND faults "  ${file} includes ${included}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n" text)
    message(SEND_ERROR "Layer check: ${ARG_FOLDER}/ includes a folder that stands above it "
                        "(docs/design.md, the console's layers):\n${text}")
  endif()
endfunction()
