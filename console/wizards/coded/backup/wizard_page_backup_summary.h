#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

class WizardExecutionContext;

// The machine backup wizard's summary: what the plug-in's pages chose (machines, storage pool,
// schedule, start, archive kind, autotest, description), and on Next the start of one backup
// job per machine the backup server knows, whose outcomes become the wizard's report
// ("commandInfo"). UI thread.
class WizardPageBackupSummary : public WizardResultPage {
 public:
  explicit WizardPageBackupSummary(int templateId);

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  // Stays with "Storage server not found" when the chosen backup server is not the console's.
  WizardStepResult GetNextStep() override;

  // The summary of the context's choices; empty when the chosen backup server is unknown.
  static std::string SummaryText(const WizardExecutionContext& context);
};
