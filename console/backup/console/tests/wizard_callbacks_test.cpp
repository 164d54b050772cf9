#include <gtest/gtest.h>

#include <string>

#include "console/backup/console/wizard_callbacks.h"

namespace {

struct CallbackCase {
  std::string name;
  std::string details;  // what the call leaves in details that start as "before"
};

// Without the backup product every operation fails and says which; other names, even in other
// letter case, run nothing. Outputs start true so that the reset is seen.
TEST(WizardCallbacksTest, FailsEveryCallbackWithoutTheBackupProduct) {
  const CallbackCase cases[] = {
      {"InstallPackage",
       "The backup product is not installed, so the wizard operation \"InstallPackage\" cannot "
       "run."},
      {"AddExistsBackupServerAndCloseWizard",
       "The backup product is not installed, so the wizard operation "
       "\"AddExistsBackupServerAndCloseWizard\" cannot run."},
      {"TestESXConnectivity",
       "The backup product is not installed, so the wizard operation \"TestESXConnectivity\" "
       "cannot run."},
      {"installpackage", "before"},
      {"DeleteEverything", "before"},
      {"", "before"},
  };
  for (const CallbackCase& c : cases) {
    bool success = true;
    bool reported = false;
    std::string details = "before";
    RunWizardCallback(nullptr, c.name, "value", success, details, reported);
    EXPECT_FALSE(success) << c.name;
    EXPECT_FALSE(reported) << c.name;
    EXPECT_EQ(details, c.details) << c.name;
  }
}

}  // namespace
