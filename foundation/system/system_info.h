#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Facts about the running system and its files. Any thread; nothing throws.

// The operating system's version as start-up logs show it.
struct OSVersionInfo {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = 0;
  std::string servicePack;  // the system's further description of itself
};
OSVersionInfo GetOSVersionInfo();

// The version record that a library's "DllGetVersion" export fills.
struct DllVersionInfo {
  uint32_t size = 0;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = 0;
};

// Loads `library` and asks its "DllGetVersion" export for its version. All fields are 0 when
// the library, the export or the call fails. A library that answered stays loaded.
DllVersionInfo GetDllVersion(const std::string& library);

// True when the common controls (those of the UI layer, ui::kCommonControlsVersion) are
// version 6.1 or later (major in the high 16 bits, minor in the low 16 bits, compared as one
// number).
bool IsComCtl32V61OrLater();

// True when something exists at `path`, whose last part may hold the wildcards "*" and "?".
bool FileExists(std::string_view path);
