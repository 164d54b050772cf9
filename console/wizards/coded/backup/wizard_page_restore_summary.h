#pragma once

#include "console/wizards/coded/target/wizard_result_page.h"

// The machine restore wizard's summary (template 31888): on Next it looks up the chosen
// backup server and the machine to restore ("MachineGUID") and writes the outcome to the
// wizard's report ("commandInfo"). UI thread.
class WizardPageRestoreSummary : public WizardResultPage {
 public:
  WizardPageRestoreSummary();

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  // Stays with "Storage server not found" when the chosen backup server is not the console's;
  // otherwise goes on to the finish page with the report.
  WizardStepResult GetNextStep() override;
};
