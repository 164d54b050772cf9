// Resolving the paths that clients send against the image folders: which folder a request path
// belongs to, the part below that folder and the full Windows path it names, and whether a file
// name's extension is one the folder serves. Pure functions of the table; safe from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "mirror_plugin/browser/image_folders.h"

namespace duplane {

// Capacity of the path texts, without the terminator.
inline constexpr size_t kPathCapacity = 259;

struct ResolvedPath {
  std::string below;  // the request path after the folder's alias ('/' as '\')
  std::string full;   // the folder's directory with `below` appended (the drive path itself
                      // for the folder of all drives)
};

// The folder that `request_path` lies in, or null. The folder is the first (table order) whose
// alias begins the path followed by '\' or '/', or whose alias is the whole path; a path with no
// '/', '\', '.' or ':' lies in the first folder. Refused (null, with a trace line): no matching
// folder ("Incorrect directory for '%s'!"), a ".." component, a full path that is not absolute
// (the folder of all drives named alone has the empty full path: its drives are listed)
// or longer than kPathCapacity ("Incorrect path supplied: '%s'!"). Writes "Generated paths"
// at trace level 3.
const ImageFolder* Browser_ParsePath(const std::string& request_path,
                                     const ImageFolderTable& table, ResolvedPath* resolved);

// True when the extension of the file name in `path` equals one of the folder's extensions
// (without regard to case) or the list holds "*"; a name without extension passes when the list
// begins or ends with a comma, holds an empty item, or is "*".
bool Browser_DirCheckExtension(const ImageFolder& folder, const std::string& path);

// True for "X:\..." drive paths and "\\server\..." network paths.
bool IsAbsoluteWindowsPath(const std::string& path);

// The file name's part of a Windows path (after the last '\' or '/').
std::string FileNamePart(const std::string& path);

}  // namespace duplane
