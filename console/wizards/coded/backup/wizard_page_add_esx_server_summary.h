#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

class WizardExecutionContext;

// The add-ESX-server wizard's summary (template 31888): the ESX host, its user name, "******"
// for its password and the backup server the plug-in's pages chose; on Next it registers a new
// ESX server with that backup server (the console's AttachESXToStorageServer) and goes on to
// the finish page with the outcome in "commandInfo", whatever it is. The password reaches only
// the registration, never the page or a log line. UI thread.
class WizardPageAddESXServerSummary : public WizardResultPage {
 public:
  // What the summary shows in place of the password.
  static constexpr char kHiddenPassword[] = "******";
  // The longest ESX host text the backup server's records hold.
  static constexpr std::size_t kMaxEsxAddress = 63;

  WizardPageAddESXServerSummary();

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  WizardStepResult GetNextStep() override;

  // The summary of the context's choices.
  static std::string SummaryText(const WizardExecutionContext& context);

 protected:
  bool OnInitDialog() override;
};
