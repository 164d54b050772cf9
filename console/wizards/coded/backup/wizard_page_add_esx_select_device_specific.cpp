#include "console/wizards/coded/backup/wizard_page_add_esx_select_device_specific.h"

#include "console/backup/model/backup_servers_storage.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"

namespace {

constexpr size_t kWithoutBackupServer = 1;

}  // namespace

WizardPageAddESXSelectDeviceSpecific::WizardPageAddESXSelectDeviceSpecific()
    : WizardPageSelectLSFSDeviceSpecific(coded_wizard_template::kOptionPage) {
  RegisterCodedWizardTemplates();
}

void WizardPageAddESXSelectDeviceSpecific::RefreshControls() {
  WizardPageSelectLSFSDeviceSpecific::RefreshControls();
  auto* wizard = dynamic_cast<CodedWizardSheet*>(GetExecutionController());
  const SharedPtr<WizardAddDeviceStep> step = wizard != nullptr ? wizard->GetCurrentStep() : SharedPtr<WizardAddDeviceStep>();
  if (GetBackupServersStorage().GetCount() != 0 || step.Get() == nullptr ||
      step->GetItemCount() <= static_cast<int>(kWithoutBackupServer)) {
    return;
  }
  choices().SetSelectedIndex(kWithoutBackupServer);
  choices().Render();
}
