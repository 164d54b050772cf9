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

bool StartsWithAlias(const std::string& path, const std::string& alias) {
  return path.size() > alias.size() && IsSeparator(path[alias.size()]) &&
         ssc::EqualsNoCase(std::string_view(path).substr(0, alias.size()), alias);
}

bool HasParentComponent(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

std::string WithBackslashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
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

const ImageFolder* Browser_ParsePath(const std::string& request_path,
                                     const ImageFolderTable& table, ResolvedPath* resolved) {
  const ImageFolder* folder = nullptr;
  std::string below;
  for (size_t i = 0; i < table.count && folder == nullptr; ++i) {
    const ImageFolder& entry = table.entries[i];
    if (StartsWithAlias(request_path, entry.alias)) {
      folder = &entry;
      below = request_path.substr(entry.alias.size() + 1);
    } else if (ssc::EqualsNoCase(request_path, entry.alias)) {
      folder = &entry;
    }
  }
  if (folder == nullptr && table.count > 0 &&
      request_path.find_first_of("/\\.:") == std::string::npos) {
    folder = &table.entries[0];
    below = request_path;
  }
  if (folder == nullptr) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kParsePath, "Incorrect directory for '%s'!\n",
            request_path.c_str());
    return nullptr;
  }
  below = WithBackslashes(below);
  std::string full;
  if (folder->path == "*") {
    full = below;
  } else {
    full = folder->path;
    if (!below.empty()) {
      if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
      full += below;
    }
  }
  // The folder of all drives itself has no path: it lists the drives.
  const bool drives = folder->path == "*" && below.empty();
  if (HasParentComponent(below) || (!drives && !IsAbsoluteWindowsPath(full)) ||
      full.size() > kPathCapacity) {
    LvTrace(kTraceErrorLevel, kTraceLvError, kParsePath, "Incorrect path supplied: '%s'!\n",
            request_path.c_str());
    return nullptr;
  }
  LvTrace(kTraceDetailLevel, kTraceLvInfo, kParsePath, "Generated paths: '%s' - '%s'.\n",
          below.c_str(), full.c_str());
  if (resolved != nullptr) *resolved = {below, full};
  return folder;
}

bool Browser_DirCheckExtension(const ImageFolder& folder, const std::string& path) {
  const std::string name = FileNamePart(path);
  const size_t dot = name.find_last_of('.');
  const std::vector<std::string> items = SplitText(folder.extensions, ',');
  for (const std::string& item : items) {
    if (item == "*") return true;
    if (dot == std::string::npos ? item.empty() : ssc::EqualsNoCase(item, name.substr(dot + 1))) {
      return true;
    }
  }
  return false;
}

}  // namespace duplane
