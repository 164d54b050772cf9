/*
 * Turns Windows paths into host paths and back through one static table of 26 drive slots, guarded
 * by a single mutex. Both directions cut the path into components and resolve "." and ".." on the
 * text alone, without asking the file system; the table then supplies the root to prepend or
 * strip. FolderStaysInVolume does ask the file system, so it comes after ToHostPath and needs the
 * volume to be mapped still. Refusals from ToHostPath go through one helper, which also sets the
 * thread's error.
 */
#include "platform/os/windows_path.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace os {
namespace {

// Guards g_volumes. It is not recursive, so code that holds it must not call a VolumeTable method.
std::mutex g_volumes_mutex;
std::array<std::optional<std::string>, 26> g_volumes;

int DriveIndex(char drive) {
  // toupper is undefined for a negative char, hence the cast through unsigned char. 'c' gives 2; a
  // digit gives -1, which callers must test before indexing.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsForbiddenInName(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // control characters, so UTF-8 names would be refused. Slashes are not listed because splitting
  // has already removed them.
  return static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' ||
         c == '|' || c == '?' || c == '*';
}

// Splits `text` at either slash, dropping empty parts.
std::vector<std::string_view> SplitComponents(std::string_view text) {
  // The views point into `text`, which must outlive them.
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the end so that a last part without a closing slash is stored too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

HostPath Refuse(ErrorCode error, std::string_view path, const char* why) {
  HostPath result;
  result.error = error;
  result.reason = "path '" + std::string(path) + "' " + why;
  SetThreadError(error);
  return result;
}

// A host path without trailing slash, "." parts or doubled slashes.
std::string NormalizeHostFolder(std::string_view folder) {
  std::string normal;
  for (std::string_view part : SplitComponents(folder)) {
    if (part == ".") continue;
    normal += '/';
    normal += part;
  }
  // "/srv//c/./" becomes "/srv/c"; "/" has no parts and stays "/", so a stored folder is never
  // empty.
  return normal.empty() ? "/" : normal;
}

}  // namespace

ErrorCode VolumeTable::Map(char drive, std::string_view host_folder) {
  const int index = DriveIndex(drive);
  if (index < 0 || host_folder.empty() || host_folder.front() != '/') {
    return SetThreadError(kErrorInvalidParameter);
  }
  std::lock_guard lock(g_volumes_mutex);
  g_volumes[index] = NormalizeHostFolder(host_folder);
  return kErrorSuccess;
}

void VolumeTable::Unmap(char drive) {
  const int index = DriveIndex(drive);
  if (index < 0) return;
  std::lock_guard lock(g_volumes_mutex);
  g_volumes[index].reset();
}

void VolumeTable::Clear() {
  std::lock_guard lock(g_volumes_mutex);
  for (auto& volume : g_volumes) volume.reset();
}

std::optional<std::string> VolumeTable::HostFolder(char drive) {
  const int index = DriveIndex(drive);
  if (index < 0) return std::nullopt;
  std::lock_guard lock(g_volumes_mutex);
  return g_volumes[index];
}

HostPath ToHostPath(std::string_view windows_path) {
  if (windows_path.empty()) {
    return Refuse(kErrorInvalidName, windows_path, "is empty");
  }
  std::string_view rest = windows_path;
  // Tested before the network form, since both begin with two slashes.
  if (rest.size() >= 4 && IsSeparator(rest[0]) && IsSeparator(rest[1]) &&
      (rest[2] == '?' || rest[2] == '.') && IsSeparator(rest[3])) {
    if (rest[2] == '.') {
      return Refuse(kErrorBadPathname, windows_path, "names a device, not a file");
    }
    rest.remove_prefix(4);
  } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    return Refuse(kErrorBadNetPath, windows_path, "is a network path, which has no volume here");
  }
  if (rest.size() < 2 || rest[1] != ':' || DriveIndex(rest[0]) < 0) {
    return Refuse(kErrorBadPathname, windows_path,
                  "does not begin with a drive letter (a relative path has no volume here)");
  }
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
  rest.remove_prefix(2);
  // "C:" alone passes and gives the volume's root; "C:a" stops here.
  if (!rest.empty() && !IsSeparator(rest.front())) {
    return Refuse(kErrorBadPathname, windows_path,
                  "is relative to a drive's current folder, which has no volume here");
  }
  std::vector<std::string_view> kept;
  for (std::string_view part : SplitComponents(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      // "C:\a\..\.." empties `kept` at the first ".." and is refused at the second.
      if (kept.empty()) {
        return Refuse(kErrorBadPathname, windows_path, "climbs above the root of its volume");
      }
      kept.pop_back();
      continue;
    }
    for (char c : part) {
      if (IsForbiddenInName(c)) {
        return Refuse(kErrorInvalidName, windows_path,
                      "has a character that is not allowed in a file name");
      }
    }
    kept.push_back(part);
  }
  // Looked up after the syntax checks, so a malformed path reports its own fault even on an
  // unmapped drive. The folder is a copy, so a later Map or Unmap does not affect this call.
  const std::optional<std::string> folder = VolumeTable::HostFolder(drive);
  if (!folder) {
    // append, not a + chain, which g++ 12 takes for an out-of-bounds read (-Warray-bounds) once
    // <string> comes precompiled.
    const std::string why = std::string("is on drive ")
                                .append(1, drive)
                                .append(":, which is not mapped to a volume");
    return Refuse(kErrorPathNotFound, windows_path, why.c_str());
  }
  HostPath result;
  result.path = *folder;
  for (std::string_view part : kept) {
    if (result.path.back() != '/') result.path += '/';
    result.path += part;
  }
  return result;
}

std::optional<std::string> ToWindowsPath(std::string_view host_path) {
  if (host_path.empty() || host_path.front() != '/') return std::nullopt;
  std::vector<std::string_view> parts;
  for (std::string_view part : SplitComponents(host_path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // Held for the whole scan because `root` views the strings in the table.
  std::lock_guard lock(g_volumes_mutex);
  int best = -1;
  size_t best_depth = 0;
  for (int index = 0; index < 26; ++index) {
    if (!g_volumes[index]) continue;
    const std::vector<std::string_view> root = SplitComponents(*g_volumes[index]);
    // With C: at /srv/c and D: at /srv/c/data, /srv/c/data/x gives D:\x. At equal depth the lowest
    // letter stays. The `best >= 0` test lets a volume at "/", whose depth is 0, become the first
    // match.
    if (root.size() > parts.size() || (best >= 0 && root.size() <= best_depth)) continue;
    bool inside = true;
    // Whole components are compared, case included, so /srv/c2 does not count as inside /srv/c.
    for (size_t i = 0; i < root.size() && inside; ++i) inside = root[i] == parts[i];
    if (inside) {
      best = index;
      best_depth = root.size();
    }
  }
  if (best < 0) return std::nullopt;
  std::string windows = std::string(1, static_cast<char>('A' + best)) + ":\\";
  for (size_t i = best_depth; i < parts.size(); ++i) {
    if (i > best_depth) windows += '\\';
    windows += parts[i];
  }
  return windows;
}

namespace {

// The path with every link followed, or nothing (errno says why).
std::optional<std::string> Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

}  // namespace

bool FolderStaysInVolume(const std::string& host_path) {
  const std::optional<std::string> windows = ToWindowsPath(host_path);
  if (!windows) return false;
  const std::optional<std::string> volume = VolumeTable::HostFolder(windows->front());
  if (!volume) return false;
  // Keeps the last slash, so a file directly under "/" gives "/" and not an empty string. The last
  // component is left out, so the file itself need not exist yet.
  const std::string folder = host_path.substr(0, host_path.find_last_of('/') + 1);
  const std::optional<std::string> real_folder = Resolved(folder);
  // errno still holds realpath's reason here; a call put in between could change it. Failures
  // other than ENOENT, such as a folder that may not be searched, count as outside.
  if (!real_folder) return errno == ENOENT;
  // The volume's own folder may be reached through links, so both sides are resolved before they
  // are compared.
  const std::optional<std::string> real_volume = Resolved(*volume);
  if (!real_volume) return false;
  if (*real_folder == *real_volume) return true;
  // The closing slash keeps /srv/c2 from matching /srv/c. It also means the root itself would not
  // match, which is why equality is tested first.
  const std::string root = real_volume->back() == '/' ? *real_volume : *real_volume + "/";
  return real_folder->compare(0, root.size(), root) == 0;
}

}  // namespace os
