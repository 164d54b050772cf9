#pragma once

#include "console/wizards/coded/backup/backup_package_installation.h"
#include "console/wizards/coded/target/wizard_result_page.h"

// The summary (template 31888) of a wizard that installs the backup product's package on a
// Windows host: the host, the account split into user and domain, and the package the step
// installs ("packageFile"); the password is never shown. Next checks the choices (a host name or
// a dotted IPv4 address, a package named; else an error box keeps the page), installs the
// package under the wait cursor and goes on to the finish page with the outcome in
// "commandInfo"; on success it leaves "installedSuccessfully" "true" and the new backup server's
// identity in "storageServerName". UI thread.
class WizardPagePackageInstallationSummary : public WizardResultPage {
 public:
  static constexpr char kInstalledParameter[] = "installedSuccessfully";
  static constexpr char kServerParameter[] = "storageServerName";

  struct Texts {
    const char* titleKey;
    const char* detailsCaptionKey;
    const char* footerKey;
  };
  WizardPagePackageInstallationSummary(const Texts& texts, backup_installation::Flavour flavour);

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  WizardStepResult GetNextStep() override;

 private:
  Texts texts_;
  backup_installation::Flavour flavour_;
};

// The install-package wizard's summary.
class WizardPageInstallPackageSummary : public WizardPagePackageInstallationSummary {
 public:
  WizardPageInstallPackageSummary();
};

// The Hyper-V installation wizard's summary.
class WizardPageAddHyperVSummary : public WizardPagePackageInstallationSummary {
 public:
  WizardPageAddHyperVSummary();
};
