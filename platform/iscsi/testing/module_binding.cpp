#include "platform/iscsi/testing/module_binding.h"

#include "platform/os/folders.h"

namespace initiator::testing {

os::ErrorCode OpenModule(os::DynamicLibrary* library, const std::string& folder, const char* file) {
  const std::string from = folder.empty() ? os::ExecutableFolder() + "/../lib" : folder;
  return library->Open(from + "/" + file);
}

}  // namespace initiator::testing
