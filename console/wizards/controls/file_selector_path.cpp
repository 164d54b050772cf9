#include "console/wizards/controls/file_selector_path.h"

#include <cstdint>
#include <limits>

#include "foundation/text/number_text.h"

namespace {

constexpr char kExtensionPlaceholder[] = "[ext]";

std::vector<std::string> SplitAtBackslashes(const std::string& path) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type slash = path.find('\\', start);
    parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

std::string NumberedPath(const std::string& folder, const std::string& autoText, int64_t number) {
  return folder + "\\" + autoText + Int64ToString(number) + "." + kExtensionPlaceholder;
}

}  // namespace

void SelectedFileParts::ClearPathParts() {
  extension.clear();
  alias.clear();
  folders.clear();
  fileName.clear();
}

void SplitSelectedPath(const std::string& path, int viewMode, SelectedFileParts& parts) {
  parts.ClearPathParts();
  if (path.empty()) return;
  if ((viewMode & kWholePathIsAliasMode) != 0) {
    parts.alias = path;
    return;
  }
  const std::vector<std::string> pieces = SplitAtBackslashes(path);
  if (pieces.size() < 3) return;
  if (path.back() == '\\' || path.back() == '/') return;
  std::string name = pieces.back();
  const std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return;
  std::string extension = name.substr(dot + 1);
  if (!extension.empty()) name.erase(dot);
  parts.extension = extension;
  parts.alias = pieces.front();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) parts.folders.append(pieces[i]).append("\\");
  parts.fileName = name;
}

std::string JoinAliasAndFolders(const SelectedFileParts& parts) {
  std::string joined = parts.alias;
  if (!joined.empty() && joined.back() != '\\') joined.push_back('\\');
  joined.append(parts.folders);
  std::erase(joined, ':');
  return joined;
}

std::string MapRootAlias(const std::string& rootPath, const std::string& path) {
  const std::string::size_type slash = path.find('\\');
  if (rootPath.empty() || slash == std::string::npos || slash == 0) return path;
  return rootPath + path.substr(slash);
}

std::string ReplaceFileExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const std::string::size_type slash = path.find_last_of("\\/");
  const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string::size_type dot = path.rfind('.');
  // A dot of a folder's name is not the file's: the name keeps everything and gains one.
  if (dot == std::string::npos || dot < nameStart) return path + "." + extension;
  return path.substr(0, dot + 1) + extension;
}

std::string ExtensionOf(const std::string& path) {
  const std::string::size_type dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool ProposeSelectorPath(const std::string& folder, const std::string& autoText,
                         const std::vector<std::string>& history, std::string& proposal) {
  if (history.empty()) {
    proposal = NumberedPath(folder, autoText, 1);
    return true;
  }
  const std::string prefix = folder + "\\" + autoText;
  const std::string& latest = history.front();
  if (latest.rfind(prefix, 0) != 0) {
    proposal = latest;
    return true;
  }
  const std::string::size_type end = latest.find(std::string(".") + kExtensionPlaceholder, prefix.size());
  if (end == std::string::npos) return false;
  const int64_t number = StrToInt64(std::string_view(latest).substr(prefix.size(), end - prefix.size()), 0);
  if (number <= 0 || number == std::numeric_limits<int64_t>::max()) return false;
  proposal = NumberedPath(folder, autoText, number + 1);
  return true;
}
