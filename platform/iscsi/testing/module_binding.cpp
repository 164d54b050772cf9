#include "platform/iscsi/testing/module_binding.h"

#include <signal.h>

#include "platform/os/folders.h"

namespace initiator::testing {

os::ErrorCode OpenModule(os::DynamicLibrary* library, const std::string& folder, const char* file) {
  signal(SIGPIPE, SIG_IGN);
  const std::string from = folder.empty() ? os::ExecutableFolder() + "/../lib" : folder;
  return library->Open(from + "/" + file);
}

}  // namespace initiator::testing
