#include "console/wizards/coded/backup/wizard_install_package.h"

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/lumivane_product_info.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardInstallPackage::WizardInstallPackage(const SharedPtr<WizardAddDeviceSettings>& settings, bool aero)
    : CodedWizardSheet(settings, aero) {
  Complete(summary_, finish_, "IDS_WIZARD_BACKUP_INSTALLATION_TITLE",
           {"IDS_WIZARD_BACKUP_INSTALLATION_WELCOME_HEADER", WelcomeBodyOf(settings),
            "IDS_WIZARD_BACKUP_INSTALLATION_WELCOME_FOOTER"},
           nullptr);
}

WizardInstallPackage::~WizardInstallPackage() { Teardown(); }

std::string WizardInstallPackage::GetStorageServerName() {
  return GetExecutionContext()->GetParameterValue(WizardPageInstallPackageSummary::kServerParameter);
}

bool WizardInstallPackage::IsInstalledSuccessfully() {
  return GetExecutionContext()->GetParameterValue(WizardPageInstallPackageSummary::kInstalledParameter) == "true";
}
