// Listing what an image folder holds, a page of entries at a time, and the classification of
// drives. Works on Windows paths, reaching the files through the process's volume table. Safe
// from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/browser/image_folders.h"

namespace duplane {

inline constexpr uint32_t kEntryFile = 0;
inline constexpr uint32_t kEntryDirectory = 1;
inline constexpr uint32_t kEntryDrive = 2;

// Drive classes of Browser_GetDriveType.
inline constexpr uint32_t kDriveUnknown = 0;
inline constexpr uint32_t kDriveFixed = 1;
inline constexpr uint32_t kDriveSolidState = 2;
inline constexpr uint32_t kDriveRemote = 3;
inline constexpr uint32_t kDriveRemovable = 4;
inline constexpr uint32_t kDriveCdRom = 5;

struct ListingEntry {
  uint32_t kind = kEntryFile;
  std::string name;  // the file or directory name, or the drive letter
  std::string time;  // last write, local time "MM/DD/YYYY hh:mm" (files and directories)
  std::string size;  // files: SizeText of the size
  bool read_only = false;
  bool encrypted = false;  // never set: this system has no encrypted files
  uint32_t drive_class = kDriveUnknown;
  std::string total;  // drives: SizeText of the total and of the space free to the caller
  std::string free;
};

inline constexpr size_t kListingPage = 100;

// Appends up to kListingPage entries of the folder at `real_path` (its host path `host_path`,
// where the listing reads), from `start` on, to `entries`: for each item of the folder's
// extension list in its order, the plain files (not hidden) whose lower-cased name ends with
// "." and the item at the item's first occurrence (every file for "*"), then, with the
// view-sub-folders right, the sub-directories, all numbered in one sequence. A `real_path` with
// "*" lists the drives of class 1 and 2. `complete` tells whether the listing reached its end.
// False when the folder cannot be read (logged with the error), with what was gathered kept.
bool Browser_BrowseDir(const std::string& real_path, const std::string& host_path,
                       const ImageFolder& folder, size_t start, std::vector<ListingEntry>& entries,
                       bool* complete);

// Every entry Browser_BrowseDir would give page after page, in the same order, from one reading
// of the folder: a folder of many files costs one pass, not one per page.
bool Browser_BrowseWholeDir(const std::string& real_path, const std::string& host_path,
                            const ImageFolder& folder, std::vector<ListingEntry>& entries);

// The class of the drive of `path`: 3 for a network path ("\\..."); for "X:..." by the file
// system under the drive of the volume table: removable 4, CD-ROM 5, RAM disk 2, network 2 when
// IsDriveSSD finds a solid-state device and else 3, a fixed disk 1, an unmapped drive 0; 0 (logged)
// for a relative or too short path.
uint32_t Browser_GetDriveType(const std::string& path);

// Whether the block device under drive `drive` ("X:") reports itself non-rotational: 0 with the
// answer in `*is_ssd` (false first), or the error: 87 for a missing argument, 3 for an unmapped
// drive, 50 when the volume has no block device to ask, the error of a failed query.
uint32_t IsDriveSSD(const char* drive, bool* is_ssd);

// Deletes the folder at host path `host_path` with everything in it; false (logged) when that
// fails.
bool Browser_RemoveDirectory(const std::string& host_path);

// "%dM" from 1 MiB on, "%dk" from 1 KiB on, else "%d".
std::string SizeText(uint64_t bytes);

}  // namespace duplane
