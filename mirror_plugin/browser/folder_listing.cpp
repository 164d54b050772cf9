#include "mirror_plugin/browser/folder_listing.h"

#include <cctype>
#include <chrono>
#include <cstdio>

#include "mirror_plugin/browser/path_resolution.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/file_system.h"
#include "platform/os/time.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

constexpr char kBrowseDir[] = "Browser_BrowseDir";

std::string LocalTimeText(std::chrono::system_clock::time_point when) {
  const auto local = os::ToLocalCalendar(std::chrono::time_point_cast<os::FileTimeUnits>(when));
  if (!local) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d", local->month, local->day,
                local->year, local->hour, local->minute);
  return text;
}

// The drives of the volume table whose class is fixed or solid-state.
void ListDrives(std::vector<ListingEntry>& entries) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    const uint32_t drive_class = Browser_GetDriveType(root);
    if (drive_class != kDriveFixed && drive_class != kDriveSolidState) continue;
    ListingEntry entry;
    entry.kind = kEntryDrive;
    entry.name = std::string(1, letter);
    entry.drive_class = drive_class;
    os::DiskSpace space;
    const auto host = os::VolumeTable::HostFolder(letter);
    const bool known = host && os::QueryDiskSpace(*host, &space) == os::kErrorSuccess;
    entry.total = known ? SizeText(space.total) : "0";
    entry.free = known ? SizeText(space.free_to_caller) : "0";
    entries.push_back(std::move(entry));
  }
}

}  // namespace

std::string SizeText(uint64_t bytes) {
  char text[32];
  if (bytes >= (uint64_t{1} << 20)) {
    std::snprintf(text, sizeof text, "%lluM", static_cast<unsigned long long>(bytes >> 20));
  } else if (bytes >= 1024) {
    std::snprintf(text, sizeof text, "%lluk", static_cast<unsigned long long>(bytes >> 10));
  } else {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes));
  }
  return text;
}

uint32_t Browser_GetDriveType(const std::string& path) {
  if (path.rfind("\\\\", 0) == 0) return kDriveRemote;
  if (path.size() < 2) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Browser_GetDriveType", "Wrong path value: '%s'.\n",
            path.c_str());
    return kDriveUnknown;
  }
  if (!std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Browser_GetDriveType",
            "Can''t process the path. Is it relative directory? '%s'.\n", path.c_str());
    return kDriveUnknown;
  }
  return os::VolumeTable::HostFolder(path[0]) ? kDriveFixed : kDriveUnknown;
}

bool Browser_BrowseDir(const std::string& real_path, const std::string& host_path,
                       const ImageFolder& folder, size_t start,
                       std::vector<ListingEntry>& entries, bool* complete) {
  *complete = false;
  if (folder.path == "*" && real_path.empty()) {
    ListDrives(entries);
    *complete = true;
    return true;
  }
  std::vector<os::DirectoryEntry> found;
  const os::ErrorCode error = os::ListFolder(host_path, "*", &found);
  if (error != os::kErrorSuccess && error != os::kErrorFileNotFound) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kBrowseDir, "Cannot enumerate files in '%s' (err %d)\n",
            real_path.c_str(), static_cast<int>(error));
    return false;
  }
  // Files first, then (when the folder shows them) its sub-directories, in one index space.
  std::vector<ListingEntry> all;
  for (const os::DirectoryEntry& e : found) {
    if (e.info.directory || e.info.hidden || !Browser_DirCheckExtension(folder, e.name)) continue;
    ListingEntry entry;
    entry.kind = kEntryFile;
    entry.name = e.name;
    entry.time = LocalTimeText(e.info.last_write_time);
    entry.size = SizeText(e.info.size);
    entry.read_only = e.info.read_only;
    all.push_back(std::move(entry));
  }
  if ((folder.rights & kFolderViewSubfolders) != 0) {
    for (const os::DirectoryEntry& e : found) {
      if (!e.info.directory) continue;
      ListingEntry entry;
      entry.kind = kEntryDirectory;
      entry.name = e.name;
      entry.time = LocalTimeText(e.info.last_write_time);
      all.push_back(std::move(entry));
    }
  }
  size_t added = 0;
  for (size_t i = start; i < all.size(); ++i) {
    if (added == kListingPage) {
      LvTrace(kTraceWarningLevel, kTraceLvWarning, kBrowseDir,
              "No space left in files buffer, stop browsing.\n");
      return true;
    }
    entries.push_back(std::move(all[i]));
    ++added;
  }
  *complete = true;
  return true;
}

}  // namespace duplane
