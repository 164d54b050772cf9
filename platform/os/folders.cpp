/*
 * Builds the per-user and installed folder paths as plain text from the environment, the password
 * database and the link to the running program, without checking that any folder exists.
 */
#include "platform/os/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace os {
namespace {

// Works on text alone: "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and a path without a slash
// gives "".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

}  // namespace

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long path silently and adds no terminator, so a full buffer counts as failure
  // and the length bounds the string.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return "";
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string ExecutableFolder() { return ParentOf(ExecutablePath()); }

std::string UserDataFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return config;
  const std::string home = HomeFolder();
  // The root case avoids a doubled slash.
  return home == "/" ? "/.config" : home + "/.config";
}

std::string InstalledDataFolder() {
  const std::string prefix = ParentOf(ExecutableFolder());
  return (prefix == "/" ? "" : prefix) + "/share/lumivane";
}

}  // namespace os
