// The image-folder browser requests: the list of image folders ("ImageDirs"), the listing of a
// folder ("ListDir"), deleting ("Delete"), creating folders ("CreateDir"), checking a file
// before an image is created there ("CheckExists") and the size and free space of the volume
// that holds a path ("GetDiskSize", "GetFreeSpace"), the size of an image ("GetImageSize"), and the folder where images are made by
// default ("DetectDefaultStoragePoolPath"). Every path is resolved against the image
// folders first, its real location with its links included, and every action is allowed only
// by the rights of its folder. The handlers run on the thread of the control request and only
// read the table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mirror_plugin/browser/image_folders.h"

namespace duplane {

// Results.
inline constexpr uint32_t kBrowseOk = 0;
inline constexpr uint32_t kBrowseNoRights = 1;     // or access denied
inline constexpr uint32_t kBrowseNoPath = 2;       // outside the folders (CheckExists), missing
inline constexpr uint32_t kBrowseFailed = 3;       // outside the folders, or the action failed
inline constexpr uint32_t kBrowseExists = 4;
inline constexpr uint32_t kBrowseNoFile = 5;
inline constexpr uint32_t kBrowseListFailed = 6;
inline constexpr uint32_t kBrowseOpenFailed = 8;
inline constexpr uint32_t kBrowseBadExtension = 9;
inline constexpr uint32_t kBrowseBufferTooShort = 16;
inline constexpr uint32_t kBrowseOwnedByDevice = 17;  // a file a device owns: never deleted

// Bytes the "ImageDirs" answer may need per folder, and those of a "ListDir" entry.
inline constexpr uint32_t kImageDirAnswerBytes = 1420;
inline constexpr uint32_t kListDirEntryBytes = 592;

// Whether a host path is a file an open device uses, or holds one.
using OpenImageCheck = std::function<bool(const std::string& host_path)>;

// Writes ("ImageDirs", "Total n") and one "ImageDir" pair per folder. 0 with the bytes used in
// `length`, or 16 with the bytes the answer needs there.
uint32_t Control_ListDirs(const ImageFolderTable& table, void* answer, uint32_t* length);

// Writes ("ListDir", "") and one "Dir", "File" or "Disk" pair per entry. 0; 3 outside the
// folders; 6 when the folder cannot be listed; 16 with the needed length in `length` when the
// answer does not fit.
uint32_t Control_ListDir(const ImageFolderTable& table, const std::string& path, void* answer,
                         uint32_t* length);

// Deletes a file (a path with a '.') or a directory with everything in it. Never a folder's
// root or a drive, nothing outside the folder in fact, no link followed: 0, 1 without the
// delete right, 3 when refused or failed; 17 for what a device owns, in any spelling (an
// image's snapshots, a file an open device uses or a folder that holds one).
uint32_t Control_Delete(const ImageFolderTable& table, const std::string& path,
                        const OpenImageCheck& open_image);

// Creates one directory level: 0, 1 without the create-folders right, 3 when it failed.
uint32_t Control_CreateDir(const ImageFolderTable& table, const std::string& path);

// 0 the file exists and can be opened, 1 access denied or in use, 2 outside the folders or the
// path is missing, 4 exists, 5 no such file, 8 another failure, 9 the extension is not served
// (the folder's list, at most 259 characters, in `extensions`). Only a file name with a '.'
// is held against the list: the dots of the folders above it say nothing of the file.
uint32_t Control_CheckFileExists(const ImageFolderTable& table, const std::string& path,
                                 std::string* extensions);

enum class DiskFigure { kSize, kFreeSpace };

// The size of the volume that holds `path` (or would hold it: the deepest folder of it that
// exists), or the bytes on it free to the service, in `*bytes`: 0; 2 outside the folders (the
// folder of all drives named alone included) or when the file system cannot tell for that path.
uint32_t Control_GetDiskSpace(const ImageFolderTable& table, const std::string& path,
                              DiskFigure figure, uint64_t* bytes);

// The size in bytes of the image file `path` names in an image folder, in `*bytes`: 0; 2 outside
// the folders or when it is missing; 1 when it cannot be read; 3 when it is no regular file.
uint32_t Control_GetImageSize(const ImageFolderTable& table, const std::string& path,
                              uint64_t* bytes);

// The folder where images are made by default, in `*path` as clients name it (its Windows path
// without a final backslash, "C:\images"): the first image folder, in the table's order, that
// grants the create-images right, is a folder of its own (not the folder of all drives) and
// exists as a directory inside its root that a request path can name. 0; 2 when no folder does.
uint32_t Control_DetectDefaultFolder(const ImageFolderTable& table, std::string* path);

}  // namespace duplane
