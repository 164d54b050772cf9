# A sanitized build of the tree: -DLUMIVANE_SANITIZE=address builds everything in that build
# folder (programs, shared layers, the modules loaded at run time, tests) with AddressSanitizer
# and the undefined-behaviour checks, so a test run there reports any use of freed or
# out-of-bounds memory, or a leak, and fails; -DLUMIVANE_SANITIZE=thread builds it with
# ThreadSanitizer instead, which reports two threads touching the same memory unordered (the
# two cannot be combined). Each in its own folder, apart from the main build:
#   cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVANE_SANITIZE=address
#   cmake --build build-asan -j 4 --target <the tests and the programs they start>
# The libraries the build uses from the system are not instrumented: under thread, what Qt's
# own atomics order is not seen, so a report inside Qt alone says nothing of this code.
set(LUMIVANE_SANITIZE "" CACHE STRING
    "sanitizers the whole build is made with: empty, address or thread")
set_property(CACHE LUMIVANE_SANITIZE PROPERTY STRINGS "" address thread)

if(LUMIVANE_FUZZ AND NOT LUMIVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "the fuzz build brings its own sanitizers; leave LUMIVANE_SANITIZE empty there")
endif()
if(LUMIVANE_SANITIZE STREQUAL "address")
  # Without the vptr check: it needs the type information of classes whose key function lives in
  # another library, which a module linked with -z defs does not see.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(LUMIVANE_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT LUMIVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR
          "LUMIVANE_SANITIZE takes 'address', 'thread' or nothing, not '${LUMIVANE_SANITIZE}'")
endif()
