#include "console/wizards/coded/backup/wizard_machine_backup.h"

#include "console/backup/model/backup_server.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/lumivane_product_info.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardMachineBackup::WizardMachineBackup(const SharedPtr<BackupServer>& server,
                                         const SharedPtr<WizardAddDeviceSettings>& settings, bool aero)
    : CodedWizardSheet(settings, aero),
      server_(server),
      summary_(coded_wizard_template::kSummary),
      finish_(coded_wizard_template::kFinish) {
  Complete(summary_, finish_, "IDS_WIZARD_BACKUP_MACHINE_TITLE",
           {"IDS_WIZARD_BACKUP_MACHINE_WELCOME_HEADER", WelcomeBodyOf(settings), "IDS_WIZARD_BACKUP_MACHINE_WELCOME_FOOTER"}, server_.Get());
}

WizardMachineBackup::~WizardMachineBackup() { Teardown(); }
