#include "mirror_plugin/browser/path_resolution.h"

#include <cctype>
#include <vector>

#include "mirror_plugin/runtime/text_functions.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

constexpr char kParsePath[] = "Browser_ParsePath";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool BeginsWith(const std::string& path, const std::string& start) {
  return path.size() >= start.size() &&
         ssc::EqualsNoCase(std::string_view(path).substr(0, start.size()), start);
}

// `start` followed by a separator begins `path`.
bool BeginsWithFolder(const std::string& path, const std::string& start) {
  return !start.empty() && path.size() > start.size() && IsSeparator(path[start.size()]) &&
         BeginsWith(path, start);
}

// `path` names `directory` or lies below it: the directory itself, with or without a final
// separator, or the directory and a separator begin it.
bool NamesDirectory(const std::string& path, const std::string& directory) {
  if (directory.empty() || !BeginsWith(path, directory)) return false;
  return path.size() == directory.size() || IsSeparator(path[directory.size()]) ||
         IsSeparator(directory.back());
}

bool IsBrowseAll(const ImageFolder& folder) { return folder.path == "*"; }

std::vector<std::string> Parts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// `path` with "/" as "\", runs of separators as one and "." components dropped; a leading
// "\\" (a network path) and a trailing separator are kept. False for a ".." component.
bool Normalise(const std::string& path, std::string* out) {
  std::string result = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]) ? "\\" : "";
  if (!path.empty() && IsSeparator(path[0])) result += '\\';
  bool first = true;
  for (const std::string& part : Parts(path)) {
    if (part == "..") return false;
    if (part == ".") continue;
    if (!first) result += '\\';
    result += part;
    first = false;
  }
  if (!first && IsSeparator(path.back())) result += '\\';
  *out = std::move(result);
  return true;
}

std::string WithBackslashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string Joined(const std::string& directory, const std::string& rest) {
  if (rest.empty()) return directory;
  const bool separated =
      (!directory.empty() && IsSeparator(directory.back())) || IsSeparator(rest[0]);
  return separated ? directory + rest : directory + "\\" + rest;
}

bool IsDriveAlone(const std::string& path) {
  return path.size() == 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The part of `path` below the folder: after the alias and its separator, else all of it.
std::string BelowAlias(const ImageFolder& folder, const std::string& path) {
  if (BeginsWithFolder(path, folder.alias)) return path.substr(folder.alias.size() + 1);
  return ssc::EqualsNoCase(path, folder.alias) ? std::string() : path;
}

}  // namespace

bool IsAbsoluteWindowsPath(const std::string& path) {
  const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     path[1] == ':' && IsSeparator(path[2]);
  return drive || path.rfind("\\\\", 0) == 0;
}

std::string FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool Browser_DirCheckPath(const ImageFolder& folder, const std::string& path) {
  if (folder.alias.empty()) {
    LvTrace(kTraceErrorLevel, kTraceLvError, "Browser_DirCheckPath", "Empty alias!\n");
    return false;
  }
  if (BeginsWith(path, folder.alias)) {
    return path.size() > folder.alias.size() && IsSeparator(path[folder.alias.size()]);
  }
  if (!IsBrowseAll(folder)) {
    if (BeginsWith(path, folder.path)) return NamesDirectory(path, folder.path);
    // A name without folders goes by its extension; a path whose first folder is no alias
    // and no directory names no image folder.
    return path.find_first_of("/\\") == std::string::npos &&
           Browser_DirCheckExtension(folder, path);
  }
  return path.find(':') != std::string::npos || (!path.empty() && path[0] == '\\');
}

bool Browser_DirCheckExtension(const ImageFolder& folder, const std::string& path) {
  const std::string name = FileNamePart(path);
  const size_t dot = name.find_last_of('.');
  const std::string& list = folder.extensions;
  if (dot == std::string::npos) {
    return list == "*" || (!list.empty() && (list.front() == ',' || list.back() == ','));
  }
  const std::string extension = name.substr(dot + 1);
  for (const std::string& item : SplitText(list, ',')) {
    if (item == "*") return true;
    if (ssc::EqualsNoCase(item, extension)) {
      LvTrace(kTraceDetailLevel, kTraceLvInfo, "Browser_DirCheckExtension",
              "Match: name '%s', extension '%s'\n", name.c_str(), extension.c_str());
      return true;
    }
  }
  return false;
}

const ImageFolder* Browser_SearchDirList(const ImageFolderTable& table, size_t count,
                                         const std::string& path) {
  count = std::min(count, table.count);
  if (path.find_first_of("/\\.:") != std::string::npos) {
    // A path that begins with a folder's alias is that folder's, even when an earlier folder
    // would take it by its extension.
    for (size_t i = 0; i < count; ++i) {
      if (BeginsWithFolder(path, table.entries[i].alias)) return &table.entries[i];
    }
    for (size_t i = 0; i < count; ++i) {
      if (Browser_DirCheckPath(table.entries[i], path)) {
        LvTrace(kTraceDetailLevel, kTraceLvInfo, "Browser_SearchDirList",
                "Returning  directory '%s'...\n", table.entries[i].path.c_str());
        return &table.entries[i];
      }
    }
    LvTrace(kTraceWarningLevel, kTraceLvWarning, "Browser_SearchDirList",
            "Directory not found for path '%s'.\n", path.c_str());
    return nullptr;
  }
  for (size_t i = 0; i < count; ++i) {
    if (ssc::EqualsNoCase(path, table.entries[i].alias)) return &table.entries[i];
  }
  if (count == 0) return nullptr;
  LvTrace(kTraceDetailLevel, kTraceLvInfo, "Browser_SearchDirList",
          "Returning default directory '%s'...\n", table.entries[0].path.c_str());
  return &table.entries[0];
}

std::string Browser_TransformBrowseAll(const ImageFolder& folder, const std::string& path,
                                       bool skip_first) {
  std::vector<std::string> parts = Parts(path);
  if (skip_first && !parts.empty()) parts.erase(parts.begin());
  const bool trailing = !path.empty() && IsSeparator(path.back());
  std::string drive = parts.empty() ? std::string() : parts[0];
  // A drive written with its colon ("E:") is that drive's letter.
  if (IsDriveAlone(drive)) drive.pop_back();
  std::string folders;
  for (size_t i = 1; i < parts.size(); ++i) folders += (i > 1 ? "\\" : "") + parts[i];
  if (drive.size() != 1) return trailing && drive.empty() ? folder.path : drive;
  if (folders.empty() && !trailing) return drive + ":";
  return drive + ":\\" + folders;
}

namespace {

// The real path of Browser_GetRealPath before it is cut to the capacity.
std::string UncutRealPath(const ImageFolder& folder, const std::string& path) {
  std::string real;
  if (BeginsWithFolder(path, folder.alias)) {
    real = IsBrowseAll(folder) ? Browser_TransformBrowseAll(folder, path, true)
                               : Joined(folder.path, path.substr(folder.alias.size() + 1));
  } else if (ssc::EqualsNoCase(path, folder.alias)) {
    real = folder.path;
  } else if (IsBrowseAll(folder)) {
    if (path.size() >= 2 && path[0] == '*' && IsSeparator(path[1])) {
      real = path.substr(2);
    } else if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
               IsSeparator(path[1])) {
      real = Browser_TransformBrowseAll(folder, path, false);
    } else {
      real = path;
    }
  } else {
    // A path that already names the directory stands as it is; any other lies below it.
    real = NamesDirectory(path, folder.path) ? path : Joined(folder.path, path);
  }
  return WithBackslashes(std::move(real));
}

}  // namespace

std::string Browser_GetRealPath(const ImageFolder& folder, const std::string& path) {
  const std::string real = UncutRealPath(folder, path).substr(0, kPathCapacity);
  LvTrace(kTraceDetailLevel, kTraceLvInfo, "Browser_GetRealPath", "Path '%s' transformed to '%s'\n",
          path.c_str(), real.c_str());
  return real;
}

const ImageFolder* Browser_ParsePath(const std::string& request_path, const ImageFolderTable& table,
                                     ResolvedPath* resolved) {
  const ImageFolder* folder = Browser_SearchDirList(table, table.count, request_path);
  if (folder == nullptr) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kParsePath, "Incorrect directory for '%s'!\n",
            request_path.c_str());
    return nullptr;
  }
  const auto refuse = [&] {
    LvTrace(kTraceErrorLevel, kTraceLvError, kParsePath, "Incorrect path supplied: '%s'!\n",
            request_path.c_str());
    return nullptr;
  };
  std::string below;
  std::string full;
  // A real path longer than the capacity is refused: cut, it named another entry.
  if (request_path.size() > kPathCapacity ||
      UncutRealPath(*folder, request_path).size() > kPathCapacity ||
      !Normalise(BelowAlias(*folder, request_path), &below) ||
      !Normalise(Browser_GetRealPath(*folder, request_path), &full)) {
    return refuse();
  }
  if (IsDriveAlone(full)) full += '\\';
  // A colon only ever follows the drive letter.
  if (full.find(':', 2) != std::string::npos) return refuse();
  if (IsBrowseAll(*folder)) {
    // The folder of all drives itself, or "*": its drives are listed.
    if (full.empty() || full == "*")
      full = "*";
    else if (!IsAbsoluteWindowsPath(full))
      return refuse();
  } else {
    std::string directory;
    if (!Normalise(folder->path, &directory)) return refuse();
    const bool inside =
        ssc::EqualsNoCase(full, directory) || BeginsWithFolder(full, directory) ||
        (!directory.empty() && directory.back() == '\\' && BeginsWith(full, directory));
    if (!IsAbsoluteWindowsPath(full) || !inside) return refuse();
  }
  LvTrace(kTraceDetailLevel, kTraceLvInfo, kParsePath, "Generated paths: '%s' - '%s'.\n",
          below.c_str(), full.c_str());
  if (resolved != nullptr) *resolved = {below, full};
  return folder;
}

}  // namespace duplane
