#include "console/backup/console/wizard_callbacks.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 8> kBackupWizardOperations = {
    "InstallPackage",       "ConnectToBackupServer", "ConnectToNewStorageServer",
    "TestESXConnectivity",  "IsStorageServerExists", "IsESXAttachedTo",
    "NeedInstallBackupServer", "AddExistsBackupServerAndCloseWizard"};

}  // namespace

void RunWizardCallback(WizardExecutionContext*, const std::string& name, const std::string&,
                       bool& success, std::string& details, bool&) {
  success = false;
  if (std::find(kBackupWizardOperations.begin(), kBackupWizardOperations.end(), name) ==
      kBackupWizardOperations.end()) {
    return;
  }
  details = "The backup product is not installed, so the wizard operation \"";
  details.append(name).append("\" cannot run.");
}
