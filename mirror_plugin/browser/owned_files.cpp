/*
 * Decides from path text alone, without touching the file system, whether a path names a file in
 * use or lies in a snapshot folder. Both checks first fold their paths to one spelling, then
 * compare whole path components.
 */
#include "mirror_plugin/browser/owned_files.h"

#include <algorithm>
#include <cctype>

namespace duplane {
namespace {

constexpr std::string_view kSnapshotFolderEnd = ".snapshots";

// Trailing dots and spaces go first, then case, so "Disk.IMG. " and "disk.img" compare equal.
std::string FoldedName(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// A folded name of the form ".<image>.snapshots".
bool IsSnapshotFolderName(std::string_view folded) {
  // The length test demands at least one character between the leading dot and the ending:
  // ".a.snapshots" passes, ".snapshots" does not.
  return folded.size() > kSnapshotFolderEnd.size() + 1 && folded.front() == '.' &&
         folded.ends_with(kSnapshotFolderEnd);
}

bool Within(std::string_view path, std::string_view folder) {
  // The '/' test keeps "/img/ab" from counting as inside "/img/a".
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

std::string FoldedPath(std::string_view host_path) {
  std::string folded;
  size_t at = 0;
  while (at <= host_path.size()) {
    const size_t end = std::min(host_path.find('/', at), host_path.size());
    const std::string name = FoldedName(host_path.substr(at, end - at));
    if (at != 0) folded += '/';
    folded += name;
    at = end + 1;
  }
  while (folded.size() > 1 && folded.back() == '/') folded.pop_back();
  return folded;
}

bool IsInSnapshotFolder(std::string_view host_path, std::string_view root) {
  const std::string folded = FoldedPath(host_path);
  const std::string folded_root = FoldedPath(root);
  // Components of the root itself are skipped, so a root that lies in a snapshot folder does not
  // mark everything below it.
  size_t at = Within(folded, folded_root) ? folded_root.size() : 0;
  while (at < folded.size()) {
    const size_t start = folded[at] == '/' ? at + 1 : at;
    const size_t end = std::min(folded.find('/', start), folded.size());
    if (IsSnapshotFolderName(std::string_view(folded).substr(start, end - start))) return true;
    at = end;
  }
  return false;
}

bool NamesOwnedFile(std::string_view target, std::string_view used) {
  const std::string folded_target = FoldedPath(target);
  const std::string folded_used = FoldedPath(used);
  // An empty folder would make Within accept any path that starts with '/'.
  if (folded_target.empty() || folded_used.empty()) return false;
  if (Within(folded_used, folded_target)) return true;
  // The snapshot folder beside the file: ".<name>.snapshots".
  const size_t slash = folded_used.find_last_of('/');
  // For "/img/disk.img" this builds "/img/.disk.img.snapshots"; without a slash, npos + 1 wraps to
  // 0 and the whole text is the name.
  const std::string snapshots = folded_used.substr(0, slash + 1) + "." +
                                folded_used.substr(slash + 1) + std::string(kSnapshotFolderEnd);
  return Within(folded_target, snapshots);
}

}  // namespace duplane
