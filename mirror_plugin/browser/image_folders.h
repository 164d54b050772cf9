// The image folders that the module is configured with ("imagedir" initialisation values): each
// a folder path, the rights clients have in it, an alias that names it in requests, the file
// extensions it serves and one further text. The table is filled during initialisation and only
// read afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace duplane {

// Rights letters of a folder descriptor.
inline constexpr uint32_t kFolderCreate = 0x01;          // c
inline constexpr uint32_t kFolderDelete = 0x02;          // d
inline constexpr uint32_t kFolderFiles = 0x04;           // f
inline constexpr uint32_t kFolderViewSubfolders = 0x08;  // v
inline constexpr uint32_t kFolderMount = 0x10;           // m

struct ImageFolder {
  std::string path;  // "*" is the folder of all drives
  uint32_t rights = 0;
  std::string alias;
  std::string extensions;  // comma-separated; "*" for all
  std::string extra;
};

struct ImageFolderTable {
  static constexpr size_t kCapacity = 64;
  std::array<ImageFolder, kCapacity> entries;
  size_t count = 0;
};

// Fills `entry` from a descriptor "path|rights|alias|extensions[|extra]". A relative path is
// taken below `executable_folder`. False (the entry is unspecified) when the path, the rights,
// the alias or the extension list is missing, or the alias holds one of : / \ ; < > *. An
// unknown rights letter is reported on the trace log and skipped.
bool Browser_InitDirInfo(ImageFolder& entry, const std::string& descriptor,
                         const std::string& executable_folder);

}  // namespace duplane
