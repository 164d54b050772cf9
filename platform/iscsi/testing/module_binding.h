// Loading one of the stand-ins from the lib folder and binding its entry points by name, for
// the tests' and benchmarks' bindings of both.
#pragma once

#include <string>
#include <type_traits>

#include "platform/os/dynamic_library.h"

namespace initiator::testing {

// Opens `file` in `folder` ("": the lib folder beside the running program's folder, as in the
// build tree). Like every host of the stand-ins (the storage service among them), the program
// then ignores SIGPIPE: a target that went away is an error on its socket, not a signal.
os::ErrorCode OpenModule(os::DynamicLibrary* library, const std::string& folder, const char* file);

// Binds entry points one by one and remembers whether any was missing.
class SymbolBinder {
 public:
  explicit SymbolBinder(os::DynamicLibrary& library) : library_(library) {}

  template <typename Function>
  void operator()(Function& function, const char* name) {
    function = library_.FunctionNamed<Function>(name);
    complete_ = complete_ && function != nullptr;
  }
  os::ErrorCode result() const { return complete_ ? os::kErrorSuccess : os::kErrorProcNotFound; }

 private:
  os::DynamicLibrary& library_;
  bool complete_ = true;
};

}  // namespace initiator::testing
