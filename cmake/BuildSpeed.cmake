# What keeps a cold build short as the tree grows, applied once here so that every target made
# by the helpers (lumivane_library, lumivane_tests, lumivane_module, lumivane_fuzzer) gets it:
#
# - Unity builds: the helpers compile a target's sources in batches of LUMIVANE_UNITY_BATCH_SIZE
#   files, so the headers they share are read and their inline code compiled once a batch. No two
#   files of one target may define the same file-local name (a constant or helper in an anonymous
#   namespace): such a name gets one home in a header, or a name of its own. A file-local type
#   may not be a member of a named one either (g++ warns once the file is compiled inside
#   another). Generated sources that repeat file-local names are compiled alone
#   (lumivane_compile_alone). -DLUMIVANE_UNITY_BUILD=OFF compiles every file alone.
# - Precompiled headers, one of each kind built once and reused by every target of that kind:
#   the Qt widget headers for the libraries that link Qt6::Widgets (the UI layer's own sources),
#   the standard headers most sources include for the other libraries (a fifth less compile
#   time for them, with unity builds), and GoogleTest, GoogleMock and the standard headers for
#   the test programs (with the Qt headers for those that link Qt6::Widgets). The kind follows
#   from what a target links, read once the whole tree is known: a new folder gets its set by
#   linking Qt6::Widgets, by being a library or by being a test program. Modules loaded at run
#   time and fuzz targets take none: a module's hidden visibility would not reach what the set
#   compiled. g++ 12 reports -Warray-bounds inside <string> for some `std::string(x) + "..."`
#   chains when libstdc++ comes precompiled (the same headers included as text give none): such
#   a text is built with append(), or as one literal where its parts are literals.
#   -DLUMIVANE_PRECOMPILED_TEST_HEADERS=OFF leaves the test programs' set out,
#   -DLUMIVANE_PRECOMPILED_HEADERS=OFF every set.
# - A faster linker: lld where the compiler can use it (LUMIVANE_LINKER overrides). mold links as
#   fast, but Debian's 1.10 lays some programs out so that the loader refuses them (a read-only-
#   after-relocation range starting in an unmapped page), as the layout of a binary happens to fall.
# - Line tables as the debug information of RelWithDebInfo builds (-g1): back-traces and the
#   crash report keep file and line, without the types and variables that made most of the
#   objects' size and link time.
# - The test programs' own sources at -Og in RelWithDebInfo builds (LUMIVANE_TEST_OPTIMIZATION):
#   they are more than half of the compile time, and their time at run goes to waiting on the
#   code under test, which keeps -O2. A test source compiles in about two thirds of its -O2 time
#   at -O1 and in a sixth less than that at -Og, which skips the optimisations that cost the most
#   compile time for the least gain (-O0 would save as much on most batches, but its objects are
#   about twice the size, and a Qt test batch compiled slower there than at -O1).

option(LUMIVANE_UNITY_BUILD "compile the helpers' targets as unity builds" ON)
set(LUMIVANE_UNITY_BATCH_SIZE 8 CACHE STRING "source files per unity batch")
option(LUMIVANE_PRECOMPILED_HEADERS "give the helpers' targets precompiled headers" ON)
option(LUMIVANE_PRECOMPILED_TEST_HEADERS "give the test programs precompiled headers too" ON)
set(LUMIVANE_LINKER "" CACHE STRING
  "the linker for -fuse-ld (empty: lld, else the compiler's own)")

set(LUMIVANE_TEST_OPTIMIZATION -Og CACHE STRING
  "the optimisation of the test programs' own sources in RelWithDebInfo builds")

add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

# The test programs' optimisation, after the configuration's own flags so that it wins; the
# precompiled header of test programs is made with it too, or they could not use it.
function(_lumivane_test_optimization target)
  if(NOT LUMIVANE_TEST_OPTIMIZATION STREQUAL "")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:${LUMIVANE_TEST_OPTIMIZATION}>)
  endif()
endfunction()

if(LUMIVANE_LINKER STREQUAL "")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld LUMIVANE_LINKER_lld_WORKS)
  if(LUMIVANE_LINKER_lld_WORKS)
    set(LUMIVANE_LINKER lld CACHE STRING "the linker for -fuse-ld" FORCE)
  endif()
endif()
if(NOT LUMIVANE_LINKER STREQUAL "")
  add_link_options(-fuse-ld=${LUMIVANE_LINKER})
endif()

# Objects, their debug information and __FILE__ name sources relative to the top of the tree,
# so that a build in another folder compiles the same objects.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)

# ccache hands a precompiled header to the compiler only when told that its time stamps and the
# macros defined before it do not change what it compiles; both hold here. It keys on paths
# below the tree's top relative to it (CCACHE_BASEDIR) and, the debug information naming no
# absolute folder, not on the folder it runs in (CCACHE_NOHASHDIR): a fresh clone or a second
# worktree reuses what any other one compiled.
foreach(language IN ITEMS C CXX)
  if(CMAKE_${language}_COMPILER_LAUNCHER MATCHES "ccache")
    set(CMAKE_${language}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        ${CMAKE_${language}_COMPILER_LAUNCHER})
  endif()
endforeach()

# lumivane_build_speed(<target> test|library|module|program)
function(lumivane_build_speed target kind)
  if(LUMIVANE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMIVANE_UNITY_BATCH_SIZE})
  endif()
  if(kind STREQUAL "test")
    _lumivane_test_optimization(${target})
  endif()
  if(kind STREQUAL "test" OR kind STREQUAL "library")
    set_property(TARGET ${target} PROPERTY LUMIVANE_HEADER_KIND ${kind})
    set_property(GLOBAL APPEND PROPERTY LUMIVANE_HEADER_TARGETS ${target})
  endif()
endfunction()

# A source that is compiled alone: generated tables whose file-local names repeat in every
# generated file of their kind.
function(lumivane_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

set(LUMIVANE_TEST_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread> <vector>)
set(LUMIVANE_LIBRARY_HEADERS
  <algorithm> <cstdint> <cstring> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <vector>)
set(LUMIVANE_QT_HEADERS
  <QApplication> <QImage> <QKeyEvent> <QLabel> <QMouseEvent> <QPainter> <QPixmap> <QPointer>
  <QString> <QTimer> <QVBoxLayout> <QWidget>
  <algorithm> <functional> <map> <string> <vector>)

# The target that builds one kind's precompiled header, compiled exactly as the targets that
# reuse it: a precompiled header is used only under the settings it was made with (-fPIE
# programs against -fPIC libraries, Qt's own flags).
function(_lumivane_header_host name type qt)
  set(source ${CMAKE_BINARY_DIR}/precompiled/${name}.cpp)
  if(type STREQUAL "EXECUTABLE")
    file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
  else()
    file(CONFIGURE OUTPUT ${source} CONTENT "// The objects of this target are never linked.\n")
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  endif()
  set(headers ${LUMIVANE_LIBRARY_HEADERS})
  if(qt)
    set(headers ${LUMIVANE_QT_HEADERS})
  endif()
  if(type STREQUAL "EXECUTABLE")
    _lumivane_test_optimization(${name})
    target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest Threads::Threads)
    set(headers ${LUMIVANE_TEST_HEADERS})
    if(qt)
      list(APPEND headers ${LUMIVANE_QT_HEADERS})
    endif()
  endif()
  if(qt)
    # Qt's targets are known in the folders that looked for it; this one is made at the top.
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# WIDGETS when `target` links Qt6::Widgets, OTHER when it links only other Qt modules (their
# flags and macros differ from both header sets: such a target takes none), else NONE.
function(_lumivane_qt_use target out)
  get_target_property(links ${target} LINK_LIBRARIES)
  set(use NONE)
  foreach(link IN LISTS links)
    if(link STREQUAL "Qt6::Widgets")
      set(use WIDGETS)
      break()
    elseif(link MATCHES "^Qt6::")
      set(use OTHER)
    endif()
  endforeach()
  set(${out} ${use} PARENT_SCOPE)
endfunction()

function(_lumivane_attach_headers)
  get_property(targets GLOBAL PROPERTY LUMIVANE_HEADER_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(kind ${target} LUMIVANE_HEADER_KIND)
    if(kind STREQUAL "test" AND NOT LUMIVANE_PRECOMPILED_TEST_HEADERS)
      continue()
    endif()
    _lumivane_qt_use(${target} use)
    set(qt OFF)
    if(use STREQUAL "WIDGETS")
      set(qt ON)
    elseif(use STREQUAL "OTHER")
      continue()
    endif()
    if(kind STREQUAL "test" AND qt)
      set(host lumivane_precompiled_qt_tests)
      set(type EXECUTABLE)
    elseif(kind STREQUAL "test")
      set(host lumivane_precompiled_tests)
      set(type EXECUTABLE)
    elseif(qt)
      set(host lumivane_precompiled_qt)
      set(type OBJECT)
    else()
      set(host lumivane_precompiled_library)
      set(type OBJECT)
    endif()
    if(NOT TARGET ${host})
      _lumivane_header_host(${host} ${type} ${qt})
    endif()
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${host})
    add_dependencies(${target} ${host})
  endforeach()
endfunction()

# Once the whole tree has been read, and after the calls that other folders deferred to the same
# point (tests set up once the targets they need exist).
function(_lumivane_attach_headers_last)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _lumivane_attach_headers)
endfunction()
if(LUMIVANE_PRECOMPILED_HEADERS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _lumivane_attach_headers_last)
endif()
