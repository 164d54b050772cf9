// Where the change tracker's journal files go: the folder a journal storage's location names,
// and a new journal's unique name in it. Pure functions of their arguments and the file system;
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace duplane {

// The kinds of a journal storage's location text.
enum class JournalLocationKind : int32_t {
  kUnusable = -1,
  kMemory = 0,       // "RAM"
  kDevicePath = 1,   // "\\.\..." or "\\?\..."
  kIscsiTarget = 2,  // "iqn...."
  kBareName = 3,     // a name without folder and extension: the storage image's folder
  kFolder = 4,       // a path with a folder and no extension: the path itself
  kFilePath = 5,     // a path with a folder and an extension: its folder
};

JournalLocationKind JournalLocationKindOf(const std::string& location);

// The folder that holds journals of a storage located at `location`, for a device whose image
// lies in `image_folder`; empty for locations that cannot hold journals.
std::string JournalFolderOf(const std::string& location, const std::string& image_folder);

// A path "<folder>\<device>_CBT_Journal_XXXXXX.lvcbt" that names no existing file, the six X
// drawn at random from letters and digits (a trailing separator of `folder` is dropped): 0, 87
// for a device name that is empty or holds a separator or "..", 1627 for a path of more than 259
// characters, 183 when 50 draws all named existing files.
uint32_t MakeJournalName(const std::string& folder, const std::string& device_name,
                         std::string* path);

}  // namespace duplane
