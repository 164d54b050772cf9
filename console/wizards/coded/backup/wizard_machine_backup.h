#pragma once

#include "console/wizards/coded/backup/wizard_page_backup_summary.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"

class BackupServer;

// The backup product's backup wizard: the welcome page when the product shows one (its body
// the product's welcome text), the backup plug-in's pages of the settings' wizard name
// ("WzCreateBackup"), the summary, whose step starts the jobs, and the finish page with their
// report. The context's HostID is the backup server's. Shown modally on the UI thread.
class WizardMachineBackup : public CodedWizardSheet {
 public:
  WizardMachineBackup(const SharedPtr<BackupServer>& server, const SharedPtr<WizardAddDeviceSettings>& settings,
                      bool aero);
  ~WizardMachineBackup() override;

  const SharedPtr<BackupServer>& GetBackupServer() const { return server_; }

 private:
  SharedPtr<BackupServer> server_;
  WizardPageBackupSummary summary_;
  WizardPageBackupFinish finish_;
};
