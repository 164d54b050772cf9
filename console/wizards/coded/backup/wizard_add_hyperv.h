#pragma once

#include <string>

#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/backup/wizard_page_install_package_summary.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"

// The Hyper-V server installation wizard: the welcome page when the product shows one, the
// backup plug-in's pages of the settings' wizard name ("WzAddHyperV": the host and an
// administrator account), the summary, whose Next installs the backup package on the host, and
// the finish page with the outcome. Shown modally on the UI thread; the caller then reads
// whether the installation succeeded and the identity of the backup server it made.
class WizardAddHyperV : public CodedWizardSheet {
 public:
  WizardAddHyperV(const SharedPtr<WizardAddDeviceSettings>& settings, bool aero);
  ~WizardAddHyperV() override;

  // True only when the installation left "installedSuccessfully" exactly "true".
  bool IsInstalledSuccessfully();
  // The new backup server's identity text ("storageServerName"); empty when none was installed.
  std::string GetStorageServerName();

  WizardPageAddHyperVSummary& summary_page() { return summary_; }
  WizardPageAddHyperVFinish& finish_page() { return finish_; }

 private:
  WizardPageAddHyperVSummary summary_;
  WizardPageAddHyperVFinish finish_;
};
