/*
 * Each setting starts at its default from the struct and is overwritten only by a DWORD read from
 * the registry, so a failed read never yields zero or a half-filled result.
 */
#include "cim_provider/core/installation_settings.h"

#include "platform/os/registry.h"

namespace cimple {
namespace {

void ReadMilliseconds(const os::RegistryKey& key, const char* name, uint32_t* milliseconds) {
  os::RegistryValue value;
  if (key.QueryValue(name, &value) == os::kErrorSuccess && value.type == os::RegistryValueType::kDword) {
    *milliseconds = static_cast<uint32_t>(value.number);
  }
}

}  // namespace

InstallationSettings ReadInstallationSettings() {
  InstallationSettings settings;
  os::RegistryKey key;
  if (os::RegistryKey::Open(os::RegistryRoot::kLocalMachine, kProviderSettingsKey, &key) != os::kErrorSuccess) {
    // Without the key both defaults stand: 10000 and 30000 ms.
    return settings;
  }
  ReadMilliseconds(key, kStartupPauseValue, &settings.startup_pause_ms);
  ReadMilliseconds(key, kRefreshPeriodValue, &settings.refresh_period_ms);
  return settings;
}

}  // namespace cimple
