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
  std::string path;  // the directory (at most 520 characters); "*" is the folder of all drives
  uint32_t rights = 0;
  std::string rights_text;  // "Create Images : %d,Delete Images : %d,View Subfolders : %d,..."
  std::string alias;        // at most 260 characters
  std::string extensions;   // comma-separated, without dots; "*" for all
  std::string comment;
};

struct ImageFolderTable {
  static constexpr size_t kCapacity = 64;
  std::array<ImageFolder, kCapacity> entries;
  size_t count = 0;
};

// The rights text of a folder: "Create Images : %d,Delete Images : %d,View Subfolders : %d,Create
// Folders : %d" with 0 or 1 for the rights c, d, v and f.
std::string RightsText(uint32_t rights);

// 1 when `rights` hold `right`, else 0.
inline int RightBit(uint32_t rights, uint32_t right) { return (rights & right) != 0 ? 1 : 0; }

// Fills `entry` from a descriptor "directory|rights|alias|extensions[|comment]" (at most 2048
// characters; empty fields are skipped, so the fields count among the non-empty ones). A
// directory without ":" that does not start with "\" lies below `executable_folder`. The first
// 9 rights letters count, without regard to case; another letter is logged and ignored. False
// (the entry zeroed, each reason logged with "Invalid image dir '%s'!") when the directory, the
// rights, the alias or the extension list is missing, or the alias holds one of : / \ ; < > *.
bool Browser_InitDirInfo(ImageFolder& entry, const std::string& descriptor,
                         const std::string& executable_folder);

// Whether the folder grants `right`; a refusal is logged as "Mask mismatch (%x / %x)" under
// `check`, the name of the right's check.
bool Browser_DirHasRight(const ImageFolder& folder, uint32_t right, const char* check);
// The create-images right (c).
bool Browser_DirCreate(const ImageFolder& folder);

}  // namespace duplane
