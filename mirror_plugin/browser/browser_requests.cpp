#include "mirror_plugin/browser/browser_requests.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "mirror_plugin/browser/folder_listing.h"
#include "mirror_plugin/browser/owned_files.h"
#include "mirror_plugin/browser/path_confinement.h"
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

// The host form of a Windows path, or empty when the volume table refuses it.
std::string HostOf(const std::string& windows_path) {
  const os::HostPath host = os::ToHostPath(windows_path);
  return host ? host.path : std::string();
}

// Whether a host path is a folder itself, not a link to one.
bool IsFolder(const std::string& host_path) {
  struct stat info;
  return lstat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of a handler's path, or null with the handler's error line.
const ImageFolder* Resolve(const ImageFolderTable& table, const std::string& path,
                           const char* function, ConfinedPath* resolved,
                           const char* error = "Could not retrieve directory info\n",
                           NamedLink link = NamedLink::kFollowed) {
  const ImageFolder* folder = Browser_ResolvePath(path, table, resolved, link);
  if (folder == nullptr) LvTrace(kTraceErrorLevel, kTraceLvError, function, "%s", error);
  return folder;
}

// The parent of a resolved path held open for a handler that changes the disk, or false with
// the handler's error line: a folder of the path is no longer one.
bool HoldParent(const ConfinedPath& resolved, const char* function, const std::string& path,
                HeldParent* parent) {
  if (parent->Open(resolved)) return true;
  LvTrace(kTraceErrorLevel, kTraceLvError, function,
          "Cannot reach '%s': a folder of the path is no folder inside the image folder\n",
          path.c_str());
  return false;
}

// Writes the "ImageDirs" answer into `area` of `length` bytes: false when it does not fit,
// else true with the bytes used in `*used`.
bool WriteImageDirs(const ImageFolderTable& table, void* area, uint32_t length, uint32_t* used) {
  const uint32_t slots = 2 * static_cast<uint32_t>(table.count + 1);
  if (uint64_t{slots} * sizeof(ssc::NameValuePair) > length) return false;
  AnswerCursor cursor = StartAnswer(area, length, slots);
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
    written = AddAnswerPair(
        cursor, "ImageDir", 0, "%s\r%s\r%s\r%u %u\r%d %d %d %d %d\r%s\r%s", folder.alias.c_str(),
        folder.rights_text.c_str(), folder.extensions.c_str(),
        static_cast<uint32_t>(free_bytes >> 32), static_cast<uint32_t>(free_bytes),
        RightBit(folder.rights, kFolderCreate), RightBit(folder.rights, kFolderDelete),
        RightBit(folder.rights, kFolderViewSubfolders), RightBit(folder.rights, kFolderFiles),
        RightBit(folder.rights, kFolderMount), all ? "All" : "Single", folder.comment.c_str());
  }
  if (!written) return false;
  *used = AnswerLength(area, cursor);
  return true;
}

}  // namespace

uint32_t Control_ListDirs(const ImageFolderTable& table, void* answer, uint32_t* length) {
  HandlerTrace trace("Control_ListDirs");
  uint32_t used = 0;
  if (answer == nullptr || !WriteImageDirs(table, answer, *length, &used)) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_ListDirs", "Buffer too short!\n");
    // The caller is told how much it needs: the answer written into room enough for it.
    std::vector<uint8_t> room(std::max<size_t>(4096, size_t{*length} * 2));
    while (!WriteImageDirs(table, room.data(), static_cast<uint32_t>(room.size()), &used)) {
      room.resize(room.size() * 2);
    }
    *length = used;
    return trace.Return(kBrowseBufferTooShort);
  }
  for (const auto* pair = static_cast<const ssc::NameValuePair*>(answer); pair->name != nullptr;
       ++pair) {
    LvTrace(kTraceWarningLevel, kTraceLvWarning, "Control_ListDirs",
            "Return param: '%s' = '%s'\n", pair->name, pair->value);
  }
  *length = used;
  return trace.Return(kBrowseOk);
}

uint32_t Control_ListDir(const ImageFolderTable& table, const std::string& path, void* answer,
                         uint32_t* length) {
  HandlerTrace trace("Control_ListDir");
  ConfinedPath resolved;
  const ImageFolder* folder = Resolve(table, path, "Control_ListDir", &resolved);
  if (folder == nullptr) return trace.Return(kBrowseFailed);
  // Read through the folder held open: one swapped for a link after the check shows nothing
  // outside (the folder of all drives lists the drives and reads no folder).
  HeldTarget held;
  const bool drives = resolved.host.empty();
  if (!drives && !held.Open(resolved)) {
    if (errno == ENOENT || errno == ENOTDIR) return trace.Return(kBrowseListFailed);
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_ListDir",
            "Cannot reach '%s': it no longer lies inside the image folder\n", path.c_str());
    return trace.Return(kBrowseFailed);
  }
  std::vector<ListingEntry> entries;
  if (!Browser_BrowseWholeDir(resolved.full, drives ? resolved.host : held.path(), *folder, entries)) {
    return trace.Return(kBrowseListFailed);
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
  ConfinedPath resolved;
  // A link is deleted itself, never what it leads to.
  const ImageFolder* folder = Resolve(table, path, "Control_Delete", &resolved,
                                      "Could not retrieve directory info\n", NamedLink::kItself);
  if (folder == nullptr) return trace.Return(kBrowseFailed);
  if ((folder->rights & kFolderDelete) == 0) {
    LvTrace(kTraceWarningLevel, kTraceLvWarning, "Control_Delete",
            "Cannot delete: insufficient rights!\n");
    return trace.Return(kBrowseNoRights);
  }
  // Only what lies below a folder's root may go: never the root itself or a whole drive, never
  // a file an open device uses.
  const std::string& target = resolved.host;
  if (target.empty() || target == resolved.root) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete",
            "Cannot delete '%s': not a file or folder inside an image folder\n", path.c_str());
    return trace.Return(kBrowseFailed);
  }
  // Nor, in any spelling, an image's snapshots (they go only with their image) or a file an
  // open device uses.
  if (IsInSnapshotFolder(target, resolved.root)) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete",
            "Cannot delete '%s': it holds an image's snapshots\n", path.c_str());
    return trace.Return(kBrowseOwnedByDevice);
  }
  if (open_image && open_image(target)) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete",
            "Cannot delete '%s': an open device uses it\n", path.c_str());
    return trace.Return(kBrowseOwnedByDevice);
  }
  HeldParent parent;
  if (!HoldParent(resolved, "Control_Delete", path, &parent)) return trace.Return(kBrowseFailed);
  // A dot tells a file only where the disk does not: a folder with a dot in its name is still
  // a folder, and went to the file delete, which refused it.
  if (resolved.below.find('.') != std::string::npos && !IsFolder(parent.path())) {
    const os::ErrorCode error = os::RemoveFile(parent.path());
    if (error != os::kErrorSuccess) {
      LvTrace(kTraceErrorLevel, kTraceLvError, "Control_Delete", "Cannot delete file : error %d \n",
              static_cast<int>(error));
      return trace.Return(kBrowseFailed);
    }
  } else {
    if (!Browser_RemoveDirectory(parent.path())) return trace.Return(kBrowseFailed);
  }
  return trace.Return(kBrowseOk);
}

uint32_t Control_CreateDir(const ImageFolderTable& table, const std::string& path) {
  HandlerTrace trace("Control_CreateDir");
  ConfinedPath resolved;
  const ImageFolder* folder = Resolve(table, path, "Control_CreateDir", &resolved);
  if (folder == nullptr) return trace.Return(kBrowseFailed);
  if ((folder->rights & kFolderFiles) == 0) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_CreateDir",
            "Cannot create directory '%s': insufficient rights!\n", path.c_str());
    return trace.Return(kBrowseNoRights);
  }
  LvTrace(kTraceWarningLevel, kTraceLvWarning, "Control_CreateDir", "Creating '%s'\n",
          resolved.full.c_str());
  HeldParent parent;
  if (!HoldParent(resolved, "Control_CreateDir", path, &parent)) return trace.Return(kBrowseFailed);
  const os::ErrorCode error = os::MakeFolder(parent.path());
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
  ConfinedPath resolved;
  const ImageFolder* folder = Resolve(table, path, "Control_CheckFileExists", &resolved,
                                      "Could not retrieve directory info!\n");
  if (folder == nullptr) return trace.Return(kBrowseNoPath);
  if (FileNamePart(resolved.full).find('.') != std::string::npos &&
      !Browser_DirCheckExtension(*folder, resolved.full)) {
    if (extensions != nullptr) *extensions = folder->extensions.substr(0, kPathCapacity);
    return trace.Return(kBrowseBadExtension);
  }
  // Opened through the file held open, as the listing reads its folder.
  HeldTarget held;
  if (!held.Open(resolved)) {
    if (errno == ENOENT) return trace.Return(kBrowseNoFile);
    if (errno == ENOTDIR || errno == EACCES) return trace.Return(kBrowseNoPath);
    return trace.Return(kBrowseOpenFailed);
  }
  // A folder cannot be opened as a file, and that refusal is no missing right: it exists.
  struct stat info;
  if (stat(held.path().c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return trace.Return(kBrowseOk);
  os::File file;
  const os::ErrorCode error = file.Open(held.path(), os::kAccessRead, os::kShareRead,
                                        os::FileDisposition::kOpenExisting);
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

uint32_t Control_GetDiskSpace(const ImageFolderTable& table, const std::string& path,
                              DiskFigure figure, uint64_t* bytes) {
  HandlerTrace trace("Control_GetDiskSpace");
  ConfinedPath resolved;
  if (Resolve(table, path, "Control_GetDiskSpace", &resolved) == nullptr || resolved.host.empty()) {
    return trace.Return(kBrowseNoPath);
  }
  // A path that does not exist yet lies on the volume of the deepest folder above it that does,
  // never further up than the image folder's root.
  // What exists is read through itself held open; a path that does not exist yet by its name.
  HeldTarget held;
  const bool reached = held.Open(resolved);
  if (!reached && errno == EACCES) return trace.Return(kBrowseNoPath);
  std::string location = reached ? held.path() : resolved.host;
  os::DiskSpace space;
  os::ErrorCode error = os::QueryDiskSpace(location, &space);
  while (error != os::kErrorSuccess && location != resolved.root && IsWithin(location, resolved.root)) {
    location = location.substr(0, std::max<size_t>(1, location.find_last_of('/')));
    error = os::QueryDiskSpace(location, &space);
  }
  if (error != os::kErrorSuccess) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_GetDiskSpace",
            "Cannot read the space of '%s': error %d\n", path.c_str(), static_cast<int>(error));
    return trace.Return(kBrowseNoPath);
  }
  *bytes = figure == DiskFigure::kSize ? space.total : space.free_to_caller;
  return trace.Return(kBrowseOk);
}

uint32_t Control_GetImageSize(const ImageFolderTable& table, const std::string& path,
                              uint64_t* bytes) {
  HandlerTrace trace("Control_GetImageSize");
  ConfinedPath resolved;
  if (Resolve(table, path, "Control_GetImageSize", &resolved) == nullptr || resolved.host.empty()) {
    return trace.Return(kBrowseNoPath);
  }
  // Read through the file held open, as every other handler reads what a request names.
  HeldTarget held;
  if (!held.Open(resolved)) {
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return trace.Return(kBrowseNoPath);
    return trace.Return(kBrowseNoRights);
  }
  struct stat info;
  if (stat(held.path().c_str(), &info) != 0) return trace.Return(kBrowseNoRights);
  if (!S_ISREG(info.st_mode)) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Control_GetImageSize", "'%s' is no image file\n",
            path.c_str());
    return trace.Return(kBrowseFailed);
  }
  *bytes = static_cast<uint64_t>(info.st_size);
  return trace.Return(kBrowseOk);
}

uint32_t Control_DetectDefaultFolder(const ImageFolderTable& table, std::string* path) {
  HandlerTrace trace("Control_DetectDefaultFolder");
  for (size_t i = 0; i < table.count; ++i) {
    const ImageFolder& folder = table.entries[i];
    if (folder.path == "*" || !Browser_DirCreate(folder)) continue;
    // The folder as a client names it must lead back to a folder that grants creating images,
    // and be there: a suggestion the client cannot list or create in is none.
    ConfinedPath resolved;
    const ImageFolder* owner = Browser_ResolvePath(folder.path, table, &resolved);
    os::FileInfo info;
    if (owner == nullptr || !Browser_DirCreate(*owner) || resolved.host.empty() ||
        os::QueryFileInfo(resolved.host, &info) != os::kErrorSuccess || !info.directory) {
      LvTrace(kTraceWarningLevel, kTraceLvWarning, "Control_DetectDefaultFolder",
              "Image dir '%s' cannot take images\n", folder.path.c_str());
      continue;
    }
    std::string suggestion = resolved.full;
    // A drive's root keeps its backslash ("C:\"); any other folder is named without one.
    if (suggestion.size() > 3 && suggestion.back() == '\\') suggestion.pop_back();
    *path = suggestion;
    LvTrace(kTraceDetailLevel, kTraceLvInfo, "Control_DetectDefaultFolder",
            "Default image dir: '%s'\n", path->c_str());
    return trace.Return(kBrowseOk);
  }
  LvTrace(kTraceErrorLevel, kTraceLvError, "Control_DetectDefaultFolder",
          "No image dir to create images in!\n");
  return trace.Return(kBrowseNoPath);
}

}  // namespace duplane
