#include "mirror_plugin/browser/folder_listing.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "mirror_plugin/browser/path_resolution.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/file_system.h"
#include "platform/os/text.h"
#include "platform/os/time.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

constexpr char kBrowseDir[] = "Browser_BrowseDir";
constexpr char kGetDriveType[] = "Browser_GetDriveType";

// File-system magic numbers of statfs that classify a drive.
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = static_cast<long>(0xFF534D42u);
constexpr long kSmb2Magic = static_cast<long>(0xFE534D42u);
constexpr long kTmpfsMagic = 0x01021994;
constexpr long kRamfsMagic = static_cast<long>(0x858458F6u);
constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

std::string LocalTimeText(std::chrono::system_clock::time_point when) {
  const auto local = os::ToLocalCalendar(std::chrono::time_point_cast<os::FileTimeUnits>(when));
  if (!local) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d", local->month, local->day, local->year,
                local->hour, local->minute);
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A value of the block device under `device` (or of the whole disk of a partition) in sysfs.
bool BlockDeviceValue(dev_t device, const char* name, int* value) {
  const std::string base =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  for (const std::string& file : {base + "/" + name, base + "/../" + name}) {
    std::ifstream in(file);
    if (in >> *value) return true;
  }
  return false;
}

// The drives of the volume table whose class is fixed or solid-state.
void ListDrives(std::vector<ListingEntry>& entries) {
  LvTrace(kTraceDetailLevel, kTraceLvInfo, kBrowseDir,
          "BROWSE ALL: enumerating drive letters...\n");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto host = os::VolumeTable::HostFolder(letter);
    if (!host) continue;
    const uint32_t drive_class = Browser_GetDriveType(std::string(1, letter) + ":\\");
    if (drive_class != kDriveFixed && drive_class != kDriveSolidState) continue;
    ListingEntry entry;
    entry.kind = kEntryDrive;
    entry.name = std::string(1, letter);
    entry.drive_class = drive_class;
    os::DiskSpace space;
    const bool known = os::QueryDiskSpace(*host, &space) == os::kErrorSuccess;
    entry.total = known ? SizeText(space.total) : "0";
    entry.free = known ? SizeText(space.free_to_caller) : "0";
    entries.push_back(std::move(entry));
  }
}

// A host name as the answer's UTF-8 text: a host name need not be UTF-8, and one ill-formed
// byte made the whole answer unreadable to the console. Each ill-formed part becomes U+FFFD, and
// so does a control character: a CR in a name read as the end of the entry's line, so that its
// other lines moved up by one. A backslash too: joined to its folder, the name read as a path
// to another file, which a delete of the listed name then deleted.
std::string ListedName(const std::string& host_name) {
  const auto wide = os::Utf8ToUtf16(host_name, os::InvalidText::kReplace);
  std::string name = wide ? os::Utf16ToUtf8(*wide, os::InvalidText::kReplace).value_or(host_name) : host_name;
  for (size_t at = 0; at < name.size(); ++at) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7F || byte == '\\') name.replace(at, 1, "\xEF\xBF\xBD");
  }
  return name;
}

// The entry `found` of the host folder `folder`. A link to a file is listed as itself, with
// its own size and time: its target's told the size and age of a file that may lie outside the
// image folder, which nothing the browser opens may reach.
ListingEntry FileRecord(const os::DirectoryEntry& found, const std::string& folder) {
  ListingEntry entry;
  entry.kind = found.info.directory ? kEntryDirectory : kEntryFile;
  entry.name = ListedName(found.name);
  entry.time = LocalTimeText(found.info.last_write_time);
  if (!found.info.directory) {
    entry.size = SizeText(found.info.size);
    entry.read_only = found.info.read_only;
    struct stat link;
    if (!found.regular_file && lstat((folder + "/" + found.name).c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
      entry.size = SizeText(static_cast<uint64_t>(link.st_size));
      entry.time = LocalTimeText(std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(link.st_mtim.tv_sec) +
              std::chrono::nanoseconds(link.st_mtim.tv_nsec))));
    }
  }
  return entry;
}

// Whether the file `name` is listed for the extension `item`.
bool MatchesItem(const std::string& name, const std::string& item) {
  if (item == "*") return true;
  const std::string pattern = Lower("." + item);
  const std::string lower = Lower(name);
  const size_t at = lower.find(pattern);
  return at != std::string::npos && at + pattern.size() == lower.size();
}

// Numbers the entries in the listing's one sequence and takes up to `limit` of them from `start`
// on; false when the page is full and more would follow.
class ListingPage {
 public:
  ListingPage(const std::string& folder, size_t start, size_t limit, std::vector<ListingEntry>& entries)
      : folder_(folder), start_(start), limit_(limit), entries_(entries), first_(entries.size()) {}
  bool Add(const os::DirectoryEntry& found, const char* format) {
    if (number_++ < start_) return true;
    if (entries_.size() - first_ == limit_) return false;
    LvTrace(kTraceDetailLevel, kTraceLvInfo, kBrowseDir, format, found.name.c_str());
    entries_.push_back(FileRecord(found, folder_));
    return true;
  }

 private:
  const std::string& folder_;
  size_t start_;
  size_t limit_;
  std::vector<ListingEntry>& entries_;
  size_t first_;
  size_t number_ = 0;
};

// Browser_BrowseDir with at most `limit` entries: the folder is read once whatever the limit.
bool BrowseDir(const std::string& real_path, const std::string& host_path,
               const ImageFolder& folder, size_t start, size_t limit,
               std::vector<ListingEntry>& entries, bool* complete) {
  *complete = false;
  if (real_path.find('*') != std::string::npos) {
    ListDrives(entries);
    *complete = true;
    return true;
  }
  std::vector<os::DirectoryEntry> found;
  const os::ErrorCode error = os::ListFolder(host_path, "*", &found);
  if (error != os::kErrorSuccess && error != os::kErrorFileNotFound) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kBrowseDir,
            "Cannot enumerate files in '%s' (err %d)\n", real_path.c_str(),
            static_cast<int>(error));
    return false;
  }
  ListingPage page(host_path, start, limit, entries);
  for (const std::string& item : SplitText(folder.extensions, ',')) {
    for (const os::DirectoryEntry& e : found) {
      if (e.info.directory || e.info.hidden || !MatchesItem(e.name, item)) continue;
      if (!page.Add(e, "Adding to the list: '%s' \n")) {
        LvTrace(kTraceWarningLevel, kTraceLvWarning, kBrowseDir,
                "No space left in files buffer, stop browsing.\n");
        return true;
      }
    }
  }
  if (Browser_DirHasRight(folder, kFolderViewSubfolders, "Browser_DirViewSubfolders")) {
    for (const os::DirectoryEntry& e : found) {
      if (!e.info.directory || e.info.hidden) continue;
      if (!page.Add(e, "Adding to the list: '%s'\n")) {
        LvTrace(kTraceDetailLevel, kTraceLvInfo, kBrowseDir,
                "No space left in files buffer, stop browsing.\n");
        return true;
      }
    }
  }
  *complete = true;
  return true;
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

uint32_t IsDriveSSD(const char* drive, bool* is_ssd) {
  if (drive == nullptr || is_ssd == nullptr) {
    LvTrace(kTraceErrorLevel, kTraceLvAssert, "IsDriveSSD", "%s",
            drive == nullptr ? "pDrivePath\r\n" : "pbIsSSD\r\n");
    return os::kErrorInvalidParameter;
  }
  *is_ssd = false;
  const auto host = os::VolumeTable::HostFolder(drive[0]);
  if (!host) return os::kErrorPathNotFound;
  struct stat info;
  if (stat(host->c_str(), &info) != 0) return os::ErrorFromErrno(errno);
  int rotational = 0;
  if (!BlockDeviceValue(info.st_dev, "queue/rotational", &rotational)) {
    return os::kErrorNotSupported;
  }
  LvTrace(kTraceDetailLevel, kTraceLvInfo, "IsDriveSSD", "rotational: %d\n", rotational);
  *is_ssd = rotational == 0;
  return os::kErrorSuccess;
}

uint32_t Browser_GetDriveType(const std::string& path) {
  if (path.size() < 2) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kGetDriveType, "Wrong path value: '%s'.\n",
            path.c_str());
    return kDriveUnknown;
  }
  if (path.rfind("\\\\", 0) == 0) return kDriveRemote;
  if (!std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') {
    LvTrace(kTraceErrorLevel, kTraceLvError, kGetDriveType,
            "Can''t process the path. Is it relative directory? '%s'.\n", path.c_str());
    return kDriveUnknown;
  }
  const auto host = os::VolumeTable::HostFolder(path[0]);
  struct statfs volume;
  struct stat info;
  if (!host || statfs(host->c_str(), &volume) != 0 || stat(host->c_str(), &info) != 0) {
    return kDriveUnknown;
  }
  int removable = 0;
  if (BlockDeviceValue(info.st_dev, "removable", &removable) && removable == 1) {
    return kDriveRemovable;
  }
  switch (volume.f_type) {
    case kIso9660Magic:
    case kUdfMagic:
      return kDriveCdRom;
    case kTmpfsMagic:
    case kRamfsMagic:
      return kDriveSolidState;
    case kNfsMagic:
    case kSmbMagic:
    case kCifsMagic:
    case kSmb2Magic: {
      bool ssd = false;
      const uint32_t error = IsDriveSSD(path.substr(0, 2).c_str(), &ssd);
      if (error != os::kErrorSuccess) {
        LvTrace(kTraceErrorLevel, kTraceLvError, kGetDriveType,
                "Can''t check if drive is SSD. Error code = %d.\n", static_cast<int>(error));
        return kDriveRemote;
      }
      return ssd ? kDriveSolidState : kDriveRemote;
    }
    default:
      return kDriveFixed;
  }
}

bool Browser_RemoveDirectory(const std::string& host_path) {
  const os::ErrorCode error = os::RemoveTree(host_path);
  if (error == os::kErrorSuccess) return true;
  LvTrace(kTraceErrorLevel, kTraceLvError, "Browser_RemoveDirectory",
          "Cannot delete directory '%s' : error %d\n", host_path.c_str(), static_cast<int>(error));
  return false;
}

bool Browser_BrowseDir(const std::string& real_path, const std::string& host_path,
                       const ImageFolder& folder, size_t start, std::vector<ListingEntry>& entries,
                       bool* complete) {
  return BrowseDir(real_path, host_path, folder, start, kListingPage, entries, complete);
}

bool Browser_BrowseWholeDir(const std::string& real_path, const std::string& host_path,
                            const ImageFolder& folder, std::vector<ListingEntry>& entries) {
  bool complete = false;
  return BrowseDir(real_path, host_path, folder, 0, SIZE_MAX, entries, &complete);
}

}  // namespace duplane
