#include "foundation/logging/old_console_logs.h"

#include <vector>

#include "platform/os/file_system.h"

void RemoveOldConsoleLogs(const std::string& folder, std::size_t keep) {
  std::vector<os::DirectoryEntry> entries;
  if (os::ListFolder(folder, "lvconsolelog*.log", &entries) != os::kErrorSuccess) return;
  std::vector<std::string> logs;
  for (const os::DirectoryEntry& entry : entries) {
    if (entry.regular_file) logs.push_back(entry.name);
  }
  // The listing is in name order, and the start time in each name makes that oldest first.
  // Should an entry be swapped for a link after the listing, RemoveFile deletes the link
  // itself, never what it points to.
  for (std::size_t i = 0; i + keep < logs.size(); ++i) os::RemoveFile(folder + logs[i]);
}
