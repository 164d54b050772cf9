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

// Drive classes.
inline constexpr uint32_t kDriveUnknown = 0;
inline constexpr uint32_t kDriveFixed = 1;
inline constexpr uint32_t kDriveSolidState = 2;
inline constexpr uint32_t kDriveRemote = 3;
inline constexpr uint32_t kDriveRemovable = 4;
inline constexpr uint32_t kDriveCdRom = 5;

struct ListingEntry {
  uint32_t kind = kEntryFile;
  std::string name;   // the file or directory name, or the drive letter
  std::string time;   // last write, local time "MM/DD/YYYY hh:mm" (files and directories)
  std::string size;   // files: SizeText of the size
  bool read_only = false;
  bool encrypted = false;  // never set: this system has no encrypted files
  uint32_t drive_class = kDriveUnknown;
  std::string total;  // drives: SizeText of the total and of the space free to the caller
  std::string free;
};

inline constexpr size_t kListingPage = 100;

// Appends up to kListingPage entries of the folder at `real_path` (its host path `host_path`,
// where the listing reads), from `start` on, to `entries`: the plain files (not hidden) whose
// extension the folder serves, then, with the view-sub-folders right, the sub-directories. The
// folder of all drives named alone (empty paths) lists the drives of class 1 and 2. `complete`
// tells whether the listing reached its end. False when the folder cannot be read (logged with
// the error).
bool Browser_BrowseDir(const std::string& real_path, const std::string& host_path,
                       const ImageFolder& folder, size_t start,
                       std::vector<ListingEntry>& entries, bool* complete);

// The class of the drive that holds `path`: 3 for a network path, 1 for a drive of the volume
// table, 0 for any other drive; 0 (logged) for a relative or too short path.
uint32_t Browser_GetDriveType(const std::string& path);

// "%dM" from 1 MiB on, "%dk" from 1 KiB on, else "%d".
std::string SizeText(uint64_t bytes);

}  // namespace duplane
