#include "platform/iscsi/testing/carrowend_library.h"

#include "platform/iscsi/testing/module_binding.h"

namespace initiator::testing {

os::ErrorCode CarrowendLibrary::Load(const std::string& folder) {
  if (const os::ErrorCode opened = OpenModule(&library, folder, carrowend::kLibraryFile); opened != os::kErrorSuccess) {
    return opened;
  }
  SymbolBinder bind(library);
  BindAll([&](auto& function, const char* name) {
    bind(function, name);
    return true;  // bind them all; the binder remembers a missing one
  });
  return bind.result();
}

}  // namespace initiator::testing
