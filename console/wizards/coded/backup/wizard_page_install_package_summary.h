#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

class WizardExecutionContext;

// The install-package wizard's summary (template 31888): the host, the account split into user
// and domain, and the package to install. This console does not install on remote hosts yet:
// Next goes on to the finish page with that said in "commandInfo", and leaves
// "installedSuccessfully" and "storageServerName" unset, so no backup server is added. The
// password is never shown. UI thread.
class WizardPageInstallPackageSummary : public WizardResultPage {
 public:
  static constexpr char kInstalledParameter[] = "installedSuccessfully";
  static constexpr char kServerParameter[] = "storageServerName";

  WizardPageInstallPackageSummary();

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  WizardStepResult GetNextStep() override;

  // An account name split into its user and domain: "user@domain", "domain\user" or a user
  // alone; the at sign wins when both are there.
  struct Account {
    std::string user;
    std::string domain;
  };
  static Account SplitAccount(const std::string& name);
  // The summary of the context's choices.
  static std::string SummaryText(const WizardExecutionContext& context);
};
