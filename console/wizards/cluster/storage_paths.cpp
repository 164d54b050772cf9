/*
 * Builds the file paths of a storage by plain text joining, and the file-safe name that goes into
 * them.
 */
#include "console/wizards/cluster/storage_paths.h"

#include "foundation/network/iqn_names.h"

namespace {

std::string FolderWithSeparator(std::string_view folder) {
  std::string path(folder);
  // "D:\Pool" and "D:\Pool\" both give "D:\Pool\"; the empty test must come first, as back() needs
  // a character.
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

}  // namespace

std::string MakeStorageFilePath(std::string_view folder, std::string_view name, std::string_view extension) {
  return FolderWithSeparator(folder).append(name).append(".").append(extension);
}

std::string MakeStorageHeaderPath(std::string_view folder, std::string_view name, std::string_view extension) {
  return FolderWithSeparator(folder).append(name).append("_storage.").append(extension);
}

std::string StorageNameOf(std::string_view alias) {
  std::string name;
  for (const char c : NormalizeIqnPart(alias)) {
    // Only a dot that follows a dot is dropped: "a..b" becomes "a.b", "a.b" stays.
    if (c == '.' && !name.empty() && name.back() == '.') continue;
    name += c;
  }
  return name;
}
