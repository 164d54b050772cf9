/*
 * Converts folder paths between the two forms by adding or removing the browser root and the drive
 * colon.
 */
#include "console/controller/storage_pool_forms.h"

namespace {
constexpr const char* kBrowserRoot = "My Computer\\";
}  // namespace

std::string InBrowserForm(std::string path) {
  if (path.rfind(kBrowserRoot, 0) == 0) return path;
  std::string result(kBrowserRoot);
  for (const char c : path) {
    if (c != ':') result.push_back(c);
  }
  return result;
}

std::string InServerForm(const std::string& path) {
  if (path.rfind(kBrowserRoot, 0) != 0) return path;
  const std::string rest = path.substr(std::string(kBrowserRoot).size());
  const std::size_t slash = rest.find('\\');
  // A bare drive has no backslash: "My Computer\C" gives "C:".
  if (slash == std::string::npos) return rest + ":";
  return rest.substr(0, slash) + ":" + rest.substr(slash);
}
