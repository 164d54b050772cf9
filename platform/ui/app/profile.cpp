/*
 * Reads and writes per-user settings as registry values, with each section a key below one root.
 * Every call builds its path through ProfileRoot and opens the key anew, so nothing is cached but
 * the root itself, which a mutex guards. Readers answer the caller's default on failure; writers
 * create the key and report failure as false.
 */
#include "platform/ui/app/profile.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/os/registry.h"

namespace ui {

namespace {

std::mutex root_lock;
std::string root;

// Uses the target of the process's own link, so the name is that of the executable file and not of
// the command typed.
std::string ProgramName() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error || program.filename().empty() ? std::string("Application") : program.filename().string();
}

// ProfileRoot takes root_lock, which is not recursive, so this must not be called with the lock
// held.
std::string SectionPath(std::string_view section) { return ProfileRoot() + "\\" + std::string(section); }

}  // namespace

void SetProfileRoot(std::string key) {
  std::lock_guard<std::mutex> guard(root_lock);
  root = std::move(key);
}

std::string ProfileRoot() {
  std::lock_guard<std::mutex> guard(root_lock);
  // Settled on first use and then kept: a program at /opt/bin/editor gets
  // Software\Lumivane\editor. An empty key given to SetProfileRoot brings this default back.
  if (root.empty()) root = "Software\\Lumivane\\" + ProgramName();
  return root;
}

int GetProfileInt(std::string_view section, std::string_view entry, int default_value) {
  os::RegistryKey key;
  if (os::RegistryKey::Open(os::RegistryRoot::kCurrentUser, SectionPath(section), &key) != os::kErrorSuccess) {
    return default_value;
  }
  os::RegistryValue value;
  if (key.QueryValue(entry, &value) != os::kErrorSuccess || value.type != os::RegistryValueType::kDword) {
    return default_value;
  }
  // Undoes the cast in WriteProfileInt: -1 is stored as 0xFFFFFFFF and comes back as -1.
  return static_cast<int>(static_cast<uint32_t>(value.number));
}

bool WriteProfileInt(std::string_view section, std::string_view entry, int value) {
  os::RegistryKey key;
  if (os::RegistryKey::Create(os::RegistryRoot::kCurrentUser, SectionPath(section), &key) != os::kErrorSuccess) {
    return false;
  }
  return key.SetValue(entry, os::RegistryValue::Dword(static_cast<uint32_t>(value))) == os::kErrorSuccess;
}

std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view default_value) {
  os::RegistryKey key;
  std::string text;
  if (os::RegistryKey::Open(os::RegistryRoot::kCurrentUser, SectionPath(section), &key) != os::kErrorSuccess ||
      key.QueryString(entry, &text) != os::kErrorSuccess) {
    return std::string(default_value);
  }
  return text;
}

bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
  os::RegistryKey key;
  if (os::RegistryKey::Create(os::RegistryRoot::kCurrentUser, SectionPath(section), &key) != os::kErrorSuccess) {
    return false;
  }
  return key.SetValue(entry, os::RegistryValue::String(std::string(value))) == os::kErrorSuccess;
}

}  // namespace ui
