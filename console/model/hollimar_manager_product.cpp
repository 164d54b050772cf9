/*
 * Looks for the partner's library and logs whether it is absent or merely not loaded; both ways
 * end in false.
 */
#include "console/model/hollimar_manager_product.h"

#include <sys/stat.h>

#include "foundation/logging/log_sink.h"
#include "platform/os/folders.h"

// The slash is added only where it is missing: "/opt/x" and "/opt/x/" lead to the same file. If
// the folder is still empty, the bare library name is looked up in the working directory.
bool HollimarManagerProductInfo::Load(const std::string& folder) {
  std::string path = folder.empty() ? os::ExecutableFolder() : folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kLibraryName;
  struct stat found {};
  if (stat(path.c_str(), &found) != 0) {
    ProcessLogSink().Error("HollimarManager>> the partner's resource library " + path +
                           " is absent: no partner application");
    return false;
  }
  // A library there is not one this console can read: it reads no partner resources.
  ProcessLogSink().Error("HollimarManager>> the partner's resource library " + path +
                         " is not loaded: this console reads no partner resources");
  return false;
}
