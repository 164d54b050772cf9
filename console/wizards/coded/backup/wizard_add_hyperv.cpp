#include "console/wizards/coded/backup/wizard_add_hyperv.h"

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/lumivane_product_info.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardAddHyperV::WizardAddHyperV(const SharedPtr<WizardAddDeviceSettings>& settings, bool aero)
    : CodedWizardSheet(settings, aero) {
  Complete(summary_, finish_, "IDS_WIZARD_ADD_HYPERV_TITLE",
           {"IDS_WIZARD_ADD_HYPERV_WELCOME_HEADER", WelcomeBodyOf(settings), "IDS_WIZARD_ADD_HYPERV_WELCOME_FOOTER"},
           nullptr);
}

WizardAddHyperV::~WizardAddHyperV() { Teardown(); }

bool WizardAddHyperV::IsInstalledSuccessfully() {
  return GetExecutionContext()->GetParameterValue(WizardPageAddHyperVSummary::kInstalledParameter) == "true";
}

std::string WizardAddHyperV::GetStorageServerName() {
  return GetExecutionContext()->GetParameterValue(WizardPageAddHyperVSummary::kServerParameter);
}
