# lumivane_cim_schema(<target> MOF <files...> CLASSES <names...> [INCLUDE_DIRS <folders...>])
#   A static library of the meta-classes and instance structs of the named CIM classes (and of
#   every class they need), compiled from MOF at build time by lumivane-cim-mofc. Its headers
#   are included by the calling folder's path: "<folder>/<Class>.h".
function(lumivane_cim_schema target)
  cmake_parse_arguments(ARG "" "" "MOF;CLASSES;INCLUDE_DIRS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${PROJECT_BINARY_DIR}/generated/${folder})
  set(outputs "")
  foreach(part RANGE 7)
    list(APPEND outputs ${out}/schema_${part}.cpp)
  endforeach()
  set(arguments --out ${out} --include-prefix ${folder} --depfile ${out}/schema.d)
  foreach(name IN LISTS ARG_CLASSES)
    list(APPEND outputs ${out}/${name}.h)
    list(APPEND arguments --class ${name})
  endforeach()
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    list(APPEND arguments --include-dir ${dir})
  endforeach()
  set(mof_files "")
  foreach(file IN LISTS ARG_MOF)
    get_filename_component(path ${file} ABSOLUTE)
    list(APPEND mof_files ${path})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND platform_cim_mof_compiler ${arguments} ${mof_files}
    DEPENDS platform_cim_mof_compiler ${mof_files}
    DEPFILE ${out}/schema.d
    COMMENT "Compiling the CIM schema of ${target}"
    VERBATIM)
  add_library(${target} STATIC ${outputs})
  target_link_libraries(${target} PUBLIC platform_cim_framework)
endfunction()
