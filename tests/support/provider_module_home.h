// What a test gives the CIM provider module that it, or a CIM server it starts, loads: the
// provider's installation settings in the registry folder the process uses now (a test's own
// hive), and, for a module loaded into the test's process, the CIM server's home in
// PEGASUS_HOME and the process's standard error, which the module's log takes over, given back.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/temporary_folder.h"

namespace test_support {

// Writes the provider's start-up pause and refresh period (milliseconds) into the registry.
// False when the registry store refuses.
bool SetProviderTimings(uint32_t startup_pause_ms, uint32_t refresh_period_ms);

class ProviderModuleHome {
 public:
  ProviderModuleHome();
  // Gives standard error back and unsets PEGASUS_HOME.
  ~ProviderModuleHome();
  ProviderModuleHome(const ProviderModuleHome&) = delete;
  ProviderModuleHome& operator=(const ProviderModuleHome&) = delete;

  const TemporaryFolder& folder() const { return home_; }
  // The provider's log file under logs/ (the one there is), or "".
  std::string LogPath() const;

 private:
  TemporaryFolder home_{"lumivane-provider-home"};
  int saved_stderr_ = -1;
};

}  // namespace test_support
