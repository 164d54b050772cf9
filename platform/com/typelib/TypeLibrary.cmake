# lumivane_type_library(<target> <description> [TYPE <type> ID <id> FILE <path>]...)
#   Runs lumivane-typelib-gen on the description at build time and adds to <target> the
#   generated dispatch tables; the header lands in the generated include tree under the
#   description's folder (automation/core/X.tld gives "automation/core/X.h"). The description
#   also rides in <target> as its TYPELIB 1 resource, beside the further resources given, which
#   go through the same lumivane_resources() call (a target takes one).
function(lumivane_type_library target description)
  cmake_path(ABSOLUTE_PATH description BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
  cmake_path(RELATIVE_PATH description BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
  cmake_path(REMOVE_EXTENSION relative LAST_ONLY OUTPUT_VARIABLE stem)
  set(header ${PROJECT_BINARY_DIR}/generated/${stem}.h)
  set(source ${PROJECT_BINARY_DIR}/generated/${stem}_tables.cpp)
  cmake_path(GET header PARENT_PATH folder)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(
    OUTPUT ${header} ${source}
    COMMAND platform_com_typelib_generator ${description} ${header} ${source} ${stem}.h
    DEPENDS platform_com_typelib_generator ${description}
    COMMENT "Generating the type library of ${target} from ${relative}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source} ${header})
  lumivane_compile_alone(${source})
  target_link_libraries(${target} PRIVATE platform_com)
  lumivane_resources(${target} TYPE TYPELIB ID 1 FILE ${description} ${ARGN})
endfunction()
