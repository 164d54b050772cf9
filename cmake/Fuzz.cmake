# Fuzz targets run on clang's libFuzzer, which needs every instrumented library compiled by clang.
# The main build (g++) therefore builds them in a second, clang-configured build of the same
# tree under fuzz/, limited to the fuzz targets and what they link, and registers a run of each as
# a test. By default that run is a regression run: it replays the seeds and the corpus found so
# far, then mutates for a few seconds; a longer search is the same test with a larger
# LUMIVANE_FUZZ_SECONDS (e.g. -DLUMIVANE_FUZZ_SECONDS=600, then `ctest -R '^fuzz\.'`).
#
# lumivane_fuzzer(<target> SOURCES <files...> DEPS <targets...> [SEEDS <folder>])

option(LUMIVANE_FUZZ "this build is the clang build of the fuzz targets" OFF)
set(LUMIVANE_FUZZ_SECONDS 3 CACHE STRING "how long each fuzz target runs as a test")

if(LUMIVANE_FUZZ)
  # The main build passes its list of fuzz targets, so a new target (or a new folder holding one)
  # changes the sub-build's configure command and makes it configure again.
  set(LUMIVANE_FUZZ_TARGET_LIST "" CACHE STRING "the fuzz targets the main build asks for")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(lumivane_fuzzer target)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  if(LUMIVANE_FUZZ)
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    lumivane_build_speed(${target} program)
    return()
  endif()
  set(seeds "")
  if(ARG_SEEDS)
    set(seeds ${ARG_SEEDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMIVANE_FUZZERS "${target}|${seeds}")
endfunction()

# Called once at the end of the top-level CMakeLists.txt of the main build.
function(lumivane_add_fuzz_build)
  get_property(fuzzers GLOBAL PROPERTY LUMIVANE_FUZZERS)
  if(LUMIVANE_FUZZ OR NOT fuzzers)
    return()
  endif()
  find_program(CLANGXX clang++)
  find_program(CLANG clang)
  if(NOT CLANGXX OR NOT CLANG)
    message(STATUS "clang not found: fuzz targets are not built")
    return()
  endif()
  set(names "")
  foreach(entry IN LISTS fuzzers)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(APPEND names ${name})
  endforeach()
  string(REPLACE ";" "|" target_list "${names}")
  include(ExternalProject)
  set(fuzz_build ${CMAKE_BINARY_DIR}/fuzz)
  set(build_args "")
  foreach(name IN LISTS names)
    list(APPEND build_args --target ${name})
  endforeach()
  ExternalProject_Add(fuzz_targets
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${fuzz_build}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS -DCMAKE_C_COMPILER=${CLANG} -DCMAKE_CXX_COMPILER=${CLANGXX}
               -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVANE_FUZZ=ON
               -DLUMIVANE_UNITY_BUILD=${LUMIVANE_UNITY_BUILD}
               -DLUMIVANE_FUZZ_TARGET_LIST=${target_list}
    # With the main build's job count (sub_build.sh says how it is found).
    BUILD_COMMAND ${PROJECT_SOURCE_DIR}/cmake/sub_build.sh ${CMAKE_COMMAND} ${fuzz_build}
                  ${build_args}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
  foreach(entry IN LISTS fuzzers)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(LENGTH parts count)
    # New inputs go to the build's own corpus folder, never into the seeds in the tree.
    set(corpus ${fuzz_build}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    if(count GREATER 1)
      list(GET parts 1 seeds)
      if(seeds)
        list(APPEND corpus ${seeds})
      endif()
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${fuzz_build}/bin/${name} -max_total_time=${LUMIVANE_FUZZ_SECONDS} -rss_limit_mb=2048
              -print_final_stats=1 ${corpus})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS unit)
  endforeach()
endfunction()
