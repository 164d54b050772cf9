/*
 * Clears abandoned test folders out of one root folder, working from a single listing of its
 * names. Names with an owner file are settled through RemoveUnheldFolderOf, whose result decides
 * the count. The others must carry a listed prefix, and are then checked against the paths living
 * processes hold and the newest change in their tree before they are removed.
 */
#include "tests/support/leftover_sweep.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/os/file_system.h"
#include "tests/support/temporary_folder.h"

namespace test_support {
namespace {

constexpr std::string_view kOwnerSuffix = ".owner";
constexpr size_t kUniqueLength = 6;  // the XXXXXX of mkdtemp

// The whole list is read and the folder closed before returning, so the recursion in NewestChange
// keeps no descriptors open however deep the tree. A folder that cannot be opened gives an empty
// list.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// The prefix of a name "<prefix>-XXXXXX", or "" when it has none of that shape.
std::string_view PrefixOf(std::string_view name) {
  // The shortest match has 8 characters: "a-b1C2d3" gives "a". An ordinary name such as
  // "my-folder" fits the shape too, with prefix "my", so a folder without an owner file must also
  // match the list exactly.
  if (name.size() < kUniqueLength + 2 || name[name.size() - kUniqueLength - 1] != '-') return {};
  for (const char c : name.substr(name.size() - kUniqueLength)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  }
  return name.substr(0, name.size() - kUniqueLength - 1);
}

// The newest modification time of `path` and everything below it, without following links.
time_t NewestChange(const std::string& path) {
  struct stat info {};
  // A path that vanished during the walk counts as 0, the oldest time, and so never raises the
  // maximum.
  if (lstat(path.c_str(), &info) != 0) return 0;
  time_t newest = info.st_mtime;
  if (!S_ISDIR(info.st_mode)) return newest;
  // A folder's own time does not move when a file inside it is merely written to, so the children
  // have to be looked at as well.
  for (const std::string& name : Entries(path)) newest = std::max(newest, NewestChange(path + "/" + name));
  return newest;
}

// The folders living processes have open files or their working folder in: every target of
// /proc/<pid>/fd and /proc/<pid>/cwd, with each of its parent folders.
std::set<std::string> HeldPaths() {
  std::set<std::string> held;
  for (const std::string& pid : Entries("/proc")) {
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::vector<std::string> links{"/proc/" + pid + "/cwd"};
    for (const std::string& fd : Entries("/proc/" + pid + "/fd")) links.push_back("/proc/" + pid + "/fd/" + fd);
    for (const std::string& link : links) {
      std::error_code error;
      std::filesystem::path target = std::filesystem::read_symlink(link, error);
      // A link to "/tmp/x-abc123/log" adds that path, "/tmp/x-abc123" and "/tmp", then stops at
      // "/", which has no relative part. A link that cannot be read, as when its process has
      // ended, adds nothing.
      for (; !error && target.has_relative_path(); target = target.parent_path()) held.insert(target.string());
    }
  }
  return held;
}

}  // namespace

const std::vector<std::string_view>& OwnerlessFolderPrefixes() {
  // Entries leave out the dash and the six characters, and must stay distinct: a repeated one
  // would queue the same folder twice and could count it twice as kept.
  static const std::vector<std::string_view> prefixes{
      "console-model-fuzz", "duplane-browser", "duplane-fuzz-replica", "duplane-header",
      "duplane-header-key", "duplane-hooks", "duplane-host", "duplane-images",
      "duplane-partner-write", "duplane-storage", "duplane-tracker", "image-device",
      "image-extend", "image-snapshots", "lumivane-control-fuzz", "lumivane-https-listener",
      "lumivane-os", "lumivane-registry", "lumivane-registry-bench", "plugin-host",
      "remote-window-test", "service-config", "snapwright-stderr", "storage-e2e",
      "storage-node", "storage-node-plugins", "control-peer", "lumivane-test"};
  return prefixes;
}

LeftoverSweep SweepSuiteLeftovers(const std::string& root, std::chrono::seconds idle) {
  LeftoverSweep sweep;
  const std::vector<std::string> names = Entries(root);
  const std::set<std::string> owned_names = [&] {
    std::set<std::string> owned;
    for (const std::string& name : names) {
      if (name.ends_with(kOwnerSuffix)) owned.insert(name.substr(0, name.size() - kOwnerSuffix.size()));
    }
    return owned;
  }();
  std::vector<std::string> ownerless;
  for (const std::string& name : names) {
    if (name.ends_with(kOwnerSuffix)) {
      if (PrefixOf(std::string_view(name).substr(0, name.size() - kOwnerSuffix.size())).empty()) continue;
      (RemoveUnheldFolderOf(root + "/" + name) ? sweep.removed : sweep.kept) += 1;
      continue;
    }
    const std::string_view prefix = PrefixOf(name);
    // A folder with an owner file beside it is decided by that file's lock alone, never by the age
    // rule below.
    if (prefix.empty() || owned_names.count(name) != 0) continue;
    for (const std::string_view known : OwnerlessFolderPrefixes()) {
      if (prefix == known) ownerless.push_back(root + "/" + name);
    }
  }
  // Returning here spares the walk over /proc when no folder needs it.
  if (ownerless.empty()) return sweep;
  const std::set<std::string> held = HeldPaths();
  const time_t now = std::time(nullptr);
  for (const std::string& folder : ownerless) {
    struct stat info {};
    // lstat makes a symbolic link fail the folder test, so a link is not followed to its target.
    // Entries passed over here are in neither count.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) continue;
    // The links in /proc give resolved paths, so a root reached through a symbolic link must be
    // resolved too before the two can match.
    const std::string canonical = std::filesystem::weakly_canonical(folder).string();
    // With an idle of 3600, a change 3599 seconds ago keeps the folder and one 3600 seconds ago
    // lets it go. A change made after `now` was read gives a negative age and keeps it as well.
    if (held.count(canonical) != 0 || now - NewestChange(folder) < idle.count()) {
      ++sweep.kept;
      continue;
    }
    os::RemoveTree(folder);
    ++sweep.removed;
  }
  return sweep;
}

}  // namespace test_support
