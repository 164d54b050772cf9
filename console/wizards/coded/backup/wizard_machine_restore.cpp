#include "console/wizards/coded/backup/wizard_machine_restore.h"

#include "console/backup/model/backup_server.h"
#include "console/wizards/coded/backup/backup_wizard_server.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardMachineRestore::WizardMachineRestore(const SharedPtr<BackupServer>& server,
                                           const SharedPtr<WizardAddDeviceSettings>& settings, bool aero)
    : CodedWizardSheet(settings, aero), server_(server) {
  SetWizardBackupServer(*GetExecutionContext(), server_);
  Complete(summary_, finish_, "IDS_WIZARD_RESTORE_MACHINE_TITLE",
           {"IDS_WIZARD_RESTORE_MACHINE_WELCOME_HEADER", "", "IDS_WIZARD_RESTORE_MACHINE_WELCOME_FOOTER"}, server_.Get());
}

WizardMachineRestore::~WizardMachineRestore() { Teardown(); }
