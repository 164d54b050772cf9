# Helpers that keep every component's CMakeLists.txt to a few lines. Every target they make gets
# the tree's build-speed settings (BuildSpeed.cmake: unity build, precompiled headers).
#
# lumivane_library(<target> [STATIC|SHARED] [DEPS <targets...>])
#   A library made of the *.cpp files of the calling folder (not of its sub-folders: each
#   sub-folder is a component of its own). Static, unless it is part of a layer whose state is one
#   per process (platform/os, platform/com, platform/ui): then SHARED, in build/lib, so that a
#   program and the modules it loads hold one copy. Modules loaded at run time are made with
#   lumivane_module() (LoadableModules.cmake).
#
# lumivane_tests(<target> [LABEL unit|e2e|gui] [DEPS <targets...>])
#   A GoogleTest executable made of the folder's tests/*.cpp, registered with CTest test by test
#   (discovered when ctest runs, so the build does not execute test binaries).

include(${CMAKE_CURRENT_LIST_DIR}/BuildSpeed.cmake)

function(lumivane_library target)
  cmake_parse_arguments(ARG "STATIC;SHARED" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(kind STATIC)
  if(ARG_SHARED)
    set(kind SHARED)
  endif()
  add_library(${target} ${kind} ${sources})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_SHARED)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  lumivane_build_speed(${target} library)
endfunction()

function(lumivane_tests target)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE
    LUMIVANE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    LUMIVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  lumivane_build_speed(${target} test)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      # Every test runs the control client's transform in its test mode: a command parameter
      # that its protocol line never uses fails the command instead of vanishing.
      ENVIRONMENT_MODIFICATION "LUMIVANE_UNUSED_PARAMETERS_FAIL=set:1")
endfunction()
