// libcarrowend.so loaded from the build tree's lib folder with its fifteen entry points bound
// by name, as a transport binds them. For tests and benchmarks; one owner.
#pragma once

#include <string>

#include "platform/iscsi/carrowend/entry_table.h"
#include "platform/os/dynamic_library.h"

namespace initiator::testing {

struct CarrowendLibrary : carrowend::EntryTable {
  // Loads the library from `folder` ("": the lib folder beside the running program's folder,
  // as in the build tree) and binds every entry point. kErrorSuccess, or the loader's code with
  // error_text() naming what is missing.
  os::ErrorCode Load(const std::string& folder = "");
  const std::string& error_text() const { return library.error_text(); }

  os::DynamicLibrary library;
};

}  // namespace initiator::testing
