# Modules that a program loads at run time (dlopen), as the original platform loads its DLLs: device
# plug-ins, the initiator stand-ins, COM servers, CIM providers, console plug-ins and the test
# modules. Each exports its entry points and nothing else, and reaches the layers whose state is
# one per process (platform/os, platform/com, platform/ui) through their shared libraries.
#
# lumivane_module(<target> EXPORTS <list files...> [SOURCES <files...>] [DEPS <targets...>]
#                 [OUTPUT_NAME <name>] [OUTPUT_DIRECTORY <folder>])
#   Builds <OUTPUT_NAME or target>.so into build/lib (or OUTPUT_DIRECTORY) from SOURCES (by
#   default the calling folder's *.cpp). Its code is compiled with hidden symbols and linked
#   with a version script made from the export lists, files beside the entry declarations that
#   name one C symbol a line ('#' starts a comment), so its dynamic symbol table holds those
#   names alone whatever the static libraries it links export. Every symbol it uses comes from
#   a library it links (-z defs), never from the program that loads it.
#
# lumivane_finish_modules()
#   Called once at the end of the top-level CMakeLists.txt: refuses a module made any other way,
#   and writes build/tests/loadable_modules.txt (per module a line: its file, a tab, its export
#   lists joined by '|') for the test that reads the modules' symbol tables; the target
#   lumivane_loadable_modules builds them all.

function(lumivane_module target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "EXPORTS;SOURCES;DEPS" ${ARGN})
  if(NOT ARG_EXPORTS)
    message(FATAL_ERROR "lumivane_module(${target}): name its export lists with EXPORTS")
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${target} MODULE ${sources})
  if(ARG_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  endif()

  set(lists "")
  set(names "")
  foreach(list IN LISTS ARG_EXPORTS)
    cmake_path(ABSOLUTE_PATH list BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    if(NOT EXISTS ${list})
      message(FATAL_ERROR "lumivane_module(${target}): export list '${list}' does not exist")
    endif()
    list(APPEND lists ${list})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
    file(STRINGS ${list} lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(STRIP "${line}" line)
      if(line STREQUAL "")
        continue()
      endif()
      if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "lumivane_module(${target}): '${line}' in ${list} is not a C symbol name")
      endif()
      list(APPEND names ${line})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)

  # An anonymous version node: the names stay unversioned and no version symbol is added.
  set(script "{\n  global:\n")
  foreach(name IN LISTS names)
    string(APPEND script "    ${name};\n")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  set(script_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  file(CONFIGURE OUTPUT ${script_file} CONTENT "${script}")

  set(name ${target})
  if(ARG_OUTPUT_NAME)
    set(name ${ARG_OUTPUT_NAME})
  endif()
  set(folder ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  if(ARG_OUTPUT_DIRECTORY)
    set(folder ${ARG_OUTPUT_DIRECTORY})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script_file}
    LUMIVANE_EXPORT_LISTS "${lists}")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${script_file}" "LINKER:-z,defs")
  lumivane_build_speed(${target} module)
  set_property(GLOBAL APPEND PROPERTY LUMIVANE_MODULES ${target})
endfunction()

function(lumivane_finish_modules)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(kind ${target} TYPE)
      get_target_property(lists ${target} LUMIVANE_EXPORT_LISTS)
      if(kind STREQUAL "MODULE_LIBRARY" AND NOT lists)
        message(FATAL_ERROR "${target} is loaded at run time: make it with lumivane_module() "
                            "(cmake/LoadableModules.cmake), which limits its exports")
      endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()

  get_property(modules GLOBAL PROPERTY LUMIVANE_MODULES)
  set(manifest "")
  foreach(module IN LISTS modules)
    get_target_property(lists ${module} LUMIVANE_EXPORT_LISTS)
    string(REPLACE ";" "|" lists "${lists}")
    string(APPEND manifest "$<TARGET_FILE:${module}>\t${lists}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tests/loadable_modules.txt CONTENT "${manifest}")
  add_custom_target(lumivane_loadable_modules)
  if(modules)
    add_dependencies(lumivane_loadable_modules ${modules})
  endif()
endfunction()
