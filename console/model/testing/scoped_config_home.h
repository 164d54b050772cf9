#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "console/model/clusters_storage.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/update_manager.h"
#include "tests/support/temporary_folder.h"

namespace model_testing {

// A test's own application-data folder: $XDG_CONFIG_HOME points at a new temporary folder while
// the object lives (the console's per-user folder, its key file and its configuration file lie
// below it), and the model's process-wide stores start empty and are emptied again at the end.
class ScopedConfigHome {
 public:
  ScopedConfigHome() : home_("console-config") {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    ResetStores();
  }
  ~ScopedConfigHome() {
    ResetStores();
    if (old_) {
      setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::string& Home() const { return home_.path(); }
  // The console's per-user configuration folder below it, ending with '/'.
  std::string ConsoleFolder() const { return home_.path() + "/Lumivane/5/Console/"; }

  static void ResetStores() {
    DestroyConnectionsGroupsManager();
    DestroyConnectionsStorage();
    ReleaseClustersStorage();
    ReleaseUpdateManager();
  }

 private:
  test_support::TemporaryFolder home_;
  std::optional<std::string> old_;
};

}  // namespace model_testing
