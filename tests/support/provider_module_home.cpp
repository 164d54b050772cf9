/*
 * Stores the provider's timings in the registry and, separately, guards the process state that a
 * module loaded here changes. Standard error is duplicated at construction, so the home has to
 * exist before the module is loaded, or the copy would already be the redirected stream.
 */
#include "tests/support/provider_module_home.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cim_provider/core/installation_settings.h"
#include "platform/os/registry.h"

namespace test_support {

bool SetProviderTimings(uint32_t startup_pause_ms, uint32_t refresh_period_ms) {
  os::RegistryKey key;
  return os::RegistryKey::Create(os::RegistryRoot::kLocalMachine, cimple::kProviderSettingsKey, &key) ==
             os::kErrorSuccess &&
         key.SetValue(cimple::kStartupPauseValue, os::RegistryValue::Dword(startup_pause_ms)) == os::kErrorSuccess &&
         key.SetValue(cimple::kRefreshPeriodValue, os::RegistryValue::Dword(refresh_period_ms)) == os::kErrorSuccess;
}

ProviderModuleHome::ProviderModuleHome() : saved_stderr_(dup(STDERR_FILENO)) {
  setenv("PEGASUS_HOME", home_.path().c_str(), 1);
}

ProviderModuleHome::~ProviderModuleHome() {
  // A failed dup leaves -1, and then there is nothing to give back.
  if (saved_stderr_ >= 0) {
    dup2(saved_stderr_, STDERR_FILENO);
    close(saved_stderr_);
  }
  unsetenv("PEGASUS_HOME");
}

std::string ProviderModuleHome::LogPath() const {
  std::string found;
  std::error_code ignored;
  // A missing logs folder gives an empty iteration and so "". With several entries the last one
  // visited wins.
  for (const auto& entry : std::filesystem::directory_iterator(home_.Path("logs"), ignored)) {
    found = entry.path().string();
  }
  return found;
}

}  // namespace test_support
