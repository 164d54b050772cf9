#pragma once

#include <string>

class WizardExecutionContext;

// Runs the backup product's wizard operation `name` ("InstallPackage", "ConnectToBackupServer",
// "ConnectToNewStorageServer", "TestESXConnectivity", "IsStorageServerExists",
// "IsESXAttachedTo", "NeedInstallBackupServer", "AddExistsBackupServerAndCloseWizard") with the
// wizard's parameters and `value`. `success` starts false and is set when the operation
// succeeded; on failure `details` may tell why, and `reported` is set when the operation has
// shown its own message. A name outside that list runs nothing. The operations are the running
// console's backup operations (BackupOperations::RunWizardOperation): without a backup console
// installed each fails with details naming it, and nothing is shown. User-interface thread.
void RunWizardCallback(WizardExecutionContext* context, const std::string& name,
                       const std::string& value, bool& success, std::string& details,
                       bool& reported);
