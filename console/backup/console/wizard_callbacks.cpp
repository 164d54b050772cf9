/*
 * Lets a wizard run a backup operation by name: the name is checked against a fixed table, and a
 * listed one goes to the running console's BackupOperations, or to a default-made one when there
 * is no console.
 */
#include "console/backup/console/wizard_callbacks.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/wizards/context/wizard_execution_context.h"

namespace {

constexpr std::array<std::string_view, 8> kBackupWizardOperations = {
    "InstallPackage",       "ConnectToBackupServer", "ConnectToNewStorageServer",
    "TestESXConnectivity",  "IsStorageServerExists", "IsESXAttachedTo",
    "NeedInstallBackupServer", "AddExistsBackupServerAndCloseWizard"};

}  // namespace

void RunWizardCallback(WizardExecutionContext* context, const std::string& name,
                       const std::string& value, bool& success, std::string& details,
                       bool& reported) {
  // Cleared before the name check, so a caller that reuses its variable can't take an earlier
  // success for a refused name. On that path details and reported keep what the caller put in
  // them.
  success = false;
  if (std::find(kBackupWizardOperations.begin(), kBackupWizardOperations.end(), name) ==
      kBackupWizardOperations.end()) {
    return;
  }
  // Without a running console no backup console is installed either.
  ConsoleFrontController* controller = GetFrontController();
  // The fallback object has no other owner, so this pointer keeps it alive through the call below.
  const std::shared_ptr<BackupOperations> operations =
      controller != nullptr ? controller->GetBackupActions().Operations()
                            : std::make_shared<BackupOperations>();
  success = operations->RunWizardOperation(context, name, value, details, reported);
}
