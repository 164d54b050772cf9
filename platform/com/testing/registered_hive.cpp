#include "platform/com/testing/registered_hive.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

#include "build_tree_paths.h"
#include "platform/os/registry.h"

extern char** environ;

namespace com::testing {

RegisteredHive::RegisteredHive() {
  if (const char* previous = std::getenv(os::kRegistryFolderVariable)) {
    previous_ = previous;
    had_previous_ = true;
  }
  setenv(os::kRegistryFolderVariable, folder_.path().c_str(), 1);
}

RegisteredHive::~RegisteredHive() {
  if (had_previous_) {
    setenv(os::kRegistryFolderVariable, previous_.c_str(), 1);
  } else {
    unsetenv(os::kRegistryFolderVariable);
  }
}

int RegisteredHive::RunRegsvr(const std::vector<std::string>& arguments) {
  const std::string program = std::string(LUMIVANE_BINARY_DIR "/bin/lumivane-regsvr");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RegisteredHive::KeyExists(const std::string& path) {
  os::RegistryKey key;
  return os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, path, &key) == os::kErrorSuccess;
}

std::string RegisteredHive::Value(const std::string& path, const std::string& name) {
  os::RegistryKey key;
  std::string text;
  if (os::RegistryKey::Open(os::RegistryRoot::kClassesRoot, path, &key) != os::kErrorSuccess) return "<no key>";
  return key.QueryString(name, &text) == os::kErrorSuccess ? text : "<no value>";
}

std::string RegisteredHive::LibraryPath(const std::string& file) {
  return std::string(LUMIVANE_BINARY_DIR "/lib/") + file;
}

}  // namespace com::testing
