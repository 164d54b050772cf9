#pragma once

#include <string>

#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/backup/wizard_page_install_package_summary.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"

// The wizard that installs the backup product's server package on a host: the welcome page
// when the product shows one, the backup plug-in's pages of the settings' wizard name
// ("WzInstallBackup": host, account, or a backup server that exists already), the summary,
// whose Next runs the installation, and the finish page with its outcome. Shown modally on the
// UI thread; the starter reads the outcome afterwards.
class WizardInstallPackage : public CodedWizardSheet {
 public:
  WizardInstallPackage(const SharedPtr<WizardAddDeviceSettings>& settings, bool aero);
  ~WizardInstallPackage() override;

  // The new backup server's identity text ("storageServerName"); empty when none was installed.
  std::string GetStorageServerName();
  // True only when the installation left "installedSuccessfully" exactly "true".
  bool IsInstalledSuccessfully();

  WizardPageInstallPackageSummary& summary_page() { return summary_; }
  WizardPageInstallPackageFinish& finish_page() { return finish_; }

 private:
  WizardPageInstallPackageSummary summary_;
  WizardPageInstallPackageFinish finish_;
};
