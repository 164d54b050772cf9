#include "mirror_plugin/browser/browser_requests.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "mirror_plugin/browser/folder_listing.h"
#include "mirror_plugin/browser/path_resolution.h"
#include "mirror_plugin/runtime/answer_pairs.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

// The entry and exit lines of a handler, the exit with its result.
class HandlerTrace {
 public:
  explicit HandlerTrace(const char* function) : function_(function) {
    LvTrace(kTraceDetailLevel, kTraceLvEnter, function_, ">>\r\n");
  }
  uint32_t Return(uint32_t result) {
    LvTrace(kTraceDetailLevel, kTraceLvLeave, function_, "return (0x%x)\r\n", result);
    return result;
  }

 private:
  const char* function_;
};

int Bit(uint32_t rights, uint32_t right) { return (rights & right) != 0 ? 1 : 0; }

// The host form of a Windows path, or empty when the volume table refuses it.
std::string HostOf(const std::string& windows_path) {
  const os::HostPath host = os::ToHostPath(windows_path);
  return host ? host.path : std::string();
}

std::string RealPathOf(const std::string& host_path) {
  char real[PATH_MAX];
  return realpath(host_path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// The real location of `path`'s folder (links resolved), or empty.
std::string RealFolderOf(const std::string& host_path) {
  const size_t cut = host_path.find_last_of('/');
  return RealPathOf(cut == 0 ? "/" : host_path.substr(0, cut));
}

bool Within(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The host root the folder's files must stay in: its directory, or for the folder of all
// drives the volume of the drive the path names.
std::string FolderRoot(const ImageFolder& folder, const std::string& full) {
  if (folder.path != "*") return RealPathOf(HostOf(folder.path));
  const auto volume = os::VolumeTable::HostFolder(full.empty() ? '\0' : full[0]);
  return volume ? RealPathOf(*volume) : std::string();
}

// The folder of a handler's path, or null with the handler's error line.
const ImageFolder* Resolve(const ImageFolderTable& table, const std::string& path,
                           const char* function, ResolvedPath* resolved,
                           const char* error = "Could not retrieve directory info\n") {
  const ImageFolder* folder = Browser_ParsePath(path, table, resolved);
  if (folder == nullptr) LvTrace(kTraceErrorLevel, kTraceLvError, function, "%s", error);
  return folder;
}

}  // namespace

uint32_t Control_ListDirs(const ImageFolderTable& table, void* answer, uint32_t* length) {
  HandlerTrace trace("Control_ListDirs");
  const uint32_t slots = 2 * static_cast<uint32_t>(table.count + 1);
  if (answer == nullptr || uint64_t{slots} * sizeof(ssc::NameValuePair) > *length) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_ListDirs", "Buffer too short!\n");
    return trace.Return(kBrowseBufferTooShort);
  }
  AnswerCursor cursor = StartAnswer(answer, *length, slots);
  bool written = AddAnswerPair(cursor, "ImageDirs", 0, "Total %d", static_cast<int>(table.count));
  for (size_t i = 0; i < table.count && written; ++i) {
    const ImageFolder& folder = table.entries[i];
    os::DiskSpace space;
    const bool all = folder.path == "*";
    const std::string host = all ? std::string() : HostOf(folder.path);
    const uint64_t free_bytes =
        !host.empty() && os::QueryDiskSpace(host, &space) == os::kErrorSuccess ? space.total_free
                                                                               : 0;
    LvTrace(kTraceDetailLevel, kTraceLvInfo, "Control_ListDirs",
            "Free space for dir '%s' %d kbytes\n", folder.alias.c_str(),
            static_cast<int>(free_bytes >> 10));
    char rights[128];
    std::snprintf(rights, sizeof rights,
                  "Create Images : %d,Delete Images : %d,View Subfolders : %d,Create Folders : %d",
                  Bit(folder.rights, kFolderCreate), Bit(folder.rights, kFolderDelete),
                  Bit(folder.rights, kFolderViewSubfolders), Bit(folder.rights, kFolderFiles));
    written = AddAnswerPair(
        cursor, "ImageDir", 0, "%s\r%s\r%s\r%u %u\r%d %d %d %d %d\r%s\r%s", folder.alias.c_str(),
        rights, folder.extensions.c_str(), static_cast<uint32_t>(free_bytes >> 32),
        static_cast<uint32_t>(free_bytes), Bit(folder.rights, kFolderCreate),
        Bit(folder.rights, kFolderDelete), Bit(folder.rights, kFolderViewSubfolders),
        Bit(folder.rights, kFolderFiles), Bit(folder.rights, kFolderMount),
        all ? "All" : "Single", folder.extra.c_str());
  }
  if (!written) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_ListDirs", "Buffer too short!\n");
    return trace.Return(kBrowseBufferTooShort);
  }
  for (const auto* pair = static_cast<const ssc::NameValuePair*>(answer); pair->name != nullptr;
       ++pair) {
    LvTrace(kTraceWarningLevel, kTraceLvWarning, "Control_ListDirs",
            "Return param: '%s' = '%s'\n", pair->name, pair->value);
  }
  *length = AnswerLength(answer, cursor);
  return trace.Return(kBrowseOk);
}

uint32_t Control_ListDir(const ImageFolderTable& table, const std::string& path, void* answer,
                         uint32_t* length) {
  HandlerTrace trace("Control_ListDir");
  ResolvedPath resolved;
  const ImageFolder* folder = Resolve(table, path, "Control_ListDir", &resolved);
  if (folder == nullptr) return trace.Return(kBrowseFailed);
  std::vector<ListingEntry> entries;
  for (bool complete = false; !complete;) {
    const size_t before = entries.size();
    if (!Browser_BrowseDir(resolved.full, *folder, before, entries, &complete)) {
      return trace.Return(kBrowseListFailed);
    }
    if (entries.size() == before) break;
  }
  const uint64_t needed = uint64_t{entries.size()} * kListDirEntryBytes;
  const auto too_short = [&] {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_ListDir",
            "Output buffer too short (%u < %u)!\n", *length, static_cast<uint32_t>(needed + 8));
    *length = static_cast<uint32_t>(needed + 8);
    return trace.Return(kBrowseBufferTooShort);
  };
  if (answer == nullptr || *length <= needed + 4) return too_short();
  AnswerCursor cursor = StartAnswer(answer, *length, 2 * static_cast<uint32_t>(entries.size() + 1));
  bool written = AddAnswerPair(cursor, "ListDir", 0, "%s", "");
  for (const ListingEntry& e : entries) {
    if (!written) break;
    switch (e.kind) {
      case kEntryDirectory:
        written = AddAnswerPair(cursor, "Dir", 0, "%s\r%s", e.name.c_str(), e.time.c_str());
        break;
      case kEntryFile:
        written = AddAnswerPair(cursor, "File", 0, "%s\r%s\r%d\r%d\r%s", e.name.c_str(),
                                e.time.c_str(), e.read_only ? 1 : 0, e.encrypted ? 1 : 0,
                                e.size.c_str());
        break;
      case kEntryDrive:
        written = AddAnswerPair(cursor, "Disk", 0, "%s\r%s\r%s\r%d\r%d", e.name.c_str(),
                                e.total.c_str(), e.free.c_str(), static_cast<int>(kEntryDrive),
                                static_cast<int>(e.drive_class));
        break;
      default:
        LvTrace(kTraceErrorLevel, kTraceLvError, "Control_ListDir",
                "Error: unknown record type '%d'!", static_cast<int>(e.kind));
        break;
    }
  }
  if (!written) return too_short();
  *length = AnswerLength(answer, cursor);
  return trace.Return(kBrowseOk);
}

uint32_t Control_Delete(const ImageFolderTable& table, const std::string& path,
                        const OpenImageCheck& open_image) {
  HandlerTrace trace("Control_Delete");
  ResolvedPath resolved;
  const ImageFolder* folder = Resolve(table, path, "Control_Delete", &resolved);
  if (folder == nullptr) return trace.Return(kBrowseFailed);
  if ((folder->rights & kFolderDelete) == 0) {
    LvTrace(kTraceWarningLevel, kTraceLvWarning, "Control_Delete",
            "Cannot delete: insufficient rights!\n");
    return trace.Return(kBrowseNoRights);
  }
  // Only what lies below a folder's root may go: never the root itself or a whole drive, never
  // anything a link inside the folder leads to, never an image a device has open.
  const std::string host = HostOf(resolved.full);
  const std::string root = FolderRoot(*folder, resolved.full);
  const std::string real_folder = host.empty() ? std::string() : RealFolderOf(host);
  const std::string name = host.substr(host.find_last_of('/') + 1);
  if (host.empty() || root.empty() || real_folder.empty() || name.empty() ||
      !Within(real_folder, root) || real_folder + "/" + name == root ||
      (folder->path == "*" && resolved.below.size() <= 3)) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete",
            "Cannot delete '%s': not a file or folder inside an image folder\n", path.c_str());
    return trace.Return(kBrowseFailed);
  }
  const std::string target = real_folder + "/" + name;
  if (open_image && open_image(target)) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete",
            "Cannot delete '%s': an open device uses it\n", path.c_str());
    return trace.Return(kBrowseFailed);
  }
  if (resolved.below.find('.') != std::string::npos) {
    const os::ErrorCode error = os::RemoveFile(target);
    if (error != os::kErrorSuccess) {
      LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete", "Cannot delete file : error %d \n",
              static_cast<int>(error));
      return trace.Return(kBrowseFailed);
    }
  } else {
    const os::ErrorCode error = os::RemoveTree(target);
    if (error != os::kErrorSuccess) {
      LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete",
              "Cannot delete directory : error %d \n", static_cast<int>(error));
      return trace.Return(kBrowseFailed);
    }
  }
  return trace.Return(kBrowseOk);
}

uint32_t Control_CreateDir(const ImageFolderTable& table, const std::string& path) {
  HandlerTrace trace("Control_CreateDir");
  ResolvedPath resolved;
  const ImageFolder* folder = Resolve(table, path, "Control_CreateDir", &resolved);
  if (folder == nullptr) return trace.Return(kBrowseFailed);
  if ((folder->rights & kFolderFiles) == 0) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_CreateDir",
            "Cannot create directory '%s': insufficient rights!\n", path.c_str());
    return trace.Return(kBrowseNoRights);
  }
  LvTrace(kTraceWarningLevel, kTraceLvWarning, "Control_CreateDir", "Creating '%s'\n",
          resolved.full.c_str());
  const os::HostPath host = os::ToHostPath(resolved.full);
  const os::ErrorCode error = host ? os::MakeFolder(host.path) : host.error;
  if (error != os::kErrorSuccess) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_CreateDir",
            "Cannot create directory : error %d!\n", static_cast<int>(error));
    return trace.Return(kBrowseFailed);
  }
  return trace.Return(kBrowseOk);
}

uint32_t Control_CheckFileExists(const ImageFolderTable& table, const std::string& path,
                                 std::string* extensions) {
  HandlerTrace trace("Control_CheckFileExists");
  ResolvedPath resolved;
  const ImageFolder* folder = Resolve(table, path, "Control_CheckFileExists", &resolved,
                                      "Could not retrieve directory info!\n");
  if (folder == nullptr) return trace.Return(kBrowseNoPath);
  if (resolved.full.find('.') != std::string::npos &&
      !Browser_DirCheckExtension(*folder, resolved.full)) {
    if (extensions != nullptr) *extensions = folder->extensions.substr(0, kPathCapacity);
    return trace.Return(kBrowseBadExtension);
  }
  const os::HostPath host = os::ToHostPath(resolved.full);
  os::ErrorCode error = host.error;
  if (host) {
    os::File file;
    error = file.Open(host.path, os::kAccessRead, os::kShareRead, os::FileDisposition::kOpenExisting);
  }
  switch (error) {
    case os::kErrorSuccess:
      return trace.Return(kBrowseOk);
    case os::kErrorFileNotFound:
      return trace.Return(kBrowseNoFile);
    case os::kErrorPathNotFound:
      return trace.Return(kBrowseNoPath);
    case os::kErrorAccessDenied:
    case os::kErrorSharingViolation:
      return trace.Return(kBrowseNoRights);
    case os::kErrorFileExists:
      return trace.Return(kBrowseExists);
    default:
      return trace.Return(kBrowseOpenFailed);
  }
}

}  // namespace duplane
