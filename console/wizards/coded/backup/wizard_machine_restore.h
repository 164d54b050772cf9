#pragma once

#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/backup/wizard_page_restore_summary.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"

class BackupServer;

// The backup product's restore wizard: the welcome page when the product shows one, the backup
// plug-in's pages of the settings' wizard name ("WzRestoreMachine"), the restore summary,
// whose step starts the restore on the wizard's backup server, and the finish page with its
// report. The context's HostID is the backup server's. Shown modally on the UI thread.
class WizardMachineRestore : public CodedWizardSheet {
 public:
  WizardMachineRestore(const SharedPtr<BackupServer>& server, const SharedPtr<WizardAddDeviceSettings>& settings,
                       bool aero);
  ~WizardMachineRestore() override;

  const SharedPtr<BackupServer>& GetBackupServer() const { return server_; }

 private:
  SharedPtr<BackupServer> server_;
  WizardPageRestoreSummary summary_;
  WizardPageRestoreFinish finish_;
};
