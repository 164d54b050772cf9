// Resolving the paths that clients send against the image folders: which folder a request path
// belongs to, the real Windows path it names and whether a file name's extension is one the
// folder serves. Client paths are normalised ("/" as "\", empty and "." components dropped) and
// a ".." component is refused, so a resolved path always lies under its folder's directory (or,
// for the folder of all drives, on a drive). Pure functions of the table; safe from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "mirror_plugin/browser/image_folders.h"

namespace duplane {

// Capacity of the path texts, without the terminator.
inline constexpr size_t kPathCapacity = 259;

struct ResolvedPath {
  std::string below;  // the request path after the folder's alias, normalised
  std::string full;   // the Windows path it names; for the folder of all drives named alone
                      // (or "*"), "*": its drives are listed
};

// Whether `path` belongs to `folder`: it begins with the alias followed by "\" or "/", or (an
// ordinary folder) it is the directory itself, with or without a final separator, or lies
// below it; else, for an ordinary folder, whether it is a name without folders whose extension
// the folder serves, and for the folder of all drives whether it holds ":" or starts with "\".
// False for the alias alone, and (logged) for a folder without alias.
bool Browser_DirCheckPath(const ImageFolder& folder, const std::string& path);

// True when the extension of the file name in `path` is "*" or one of the folder's extensions
// (without regard to case); a name without extension passes when the list starts or ends with
// a comma, or is "*".
bool Browser_DirCheckExtension(const ImageFolder& folder, const std::string& path);

// The folder of `path` among the first `count` of the table: a path with "/", "\", "." or ":"
// goes to the first folder whose alias and a separator begin it, else to the first folder that
// Browser_DirCheckPath accepts (null, logged, when none does);
// an alias alone names its folder; any other bare name goes to the first folder.
const ImageFolder* Browser_SearchDirList(const ImageFolderTable& table, size_t count,
                                         const std::string& path);

// The Windows path that `path` names in `folder` ("/" becomes "\"), at most kPathCapacity
// characters: after the alias, the rest below the directory (for the folder of all drives, the
// drive path of Browser_TransformBrowseAll); the directory itself or a path below it as it
// stands; any other path below the directory.
std::string Browser_GetRealPath(const ImageFolder& folder, const std::string& path);

// A drive-letter client path ("C/images/a.img", parts separated by "/" or "\") as the drive path
// "C:\images\a.img", skipping the first part when asked: "C" gives "C:" and "C/" gives "C:\"; a
// first part "C:" counts as the letter C.
// A first part longer than one letter is returned as it is (the folder's directory when the
// path ends with a separator).
std::string Browser_TransformBrowseAll(const ImageFolder& folder, const std::string& path,
                                       bool skip_first);

// The folder that `request_path` lies in, or null (logged: "Incorrect directory for '%s'!"
// when no folder takes it, "Incorrect path supplied: '%s'!" for a ".." component, a path that
// is not absolute, lies outside the folder's directory or is longer than kPathCapacity). Writes
// "Generated paths" at trace level 3.
const ImageFolder* Browser_ParsePath(const std::string& request_path, const ImageFolderTable& table,
                                     ResolvedPath* resolved);

// True for "X:\..." drive paths and "\\server\..." network paths.
bool IsAbsoluteWindowsPath(const std::string& path);

// The file name's part of a Windows path (after the last '\' or '/').
std::string FileNamePart(const std::string& path);

}  // namespace duplane
