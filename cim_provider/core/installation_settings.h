#pragma once

// The provider's installation settings: how long loading the module pauses before it reads the
// configuration, and the pause between two refresh passes. They live in the registry store of
// the CIM server's process under the local machine's key kProviderSettingsKey, as DWORD values
// in milliseconds; a value that is missing or of another type keeps its default. They are no
// part of the provider configuration file, whose format other programs share. Any thread.

#include <cstdint>

namespace cimple {

inline constexpr const char* kProviderSettingsKey = "Software\\Lumivane\\SMI-S Provider";
inline constexpr const char* kStartupPauseValue = "StartupPause";
inline constexpr const char* kRefreshPeriodValue = "RefreshPeriod";

struct InstallationSettings {
  uint32_t startup_pause_ms = 10000;
  uint32_t refresh_period_ms = 30000;
};

// The settings as the registry holds them now.
InstallationSettings ReadInstallationSettings();

}  // namespace cimple
