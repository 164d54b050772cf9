#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

class WizardExecutionContext;
namespace ui {
class Window;
}

// The machine backup wizard's summary: what the plug-in's pages chose (machines, storage pool,
// schedule, start, archive kind, autotest, description), and on Next the start of one backup
// job per machine the backup server knows (BackupJobStart), whose outcomes become the wizard's
// report ("commandInfo"). A choice the job record cannot hold (an over-long text, a start that
// is no date and time) is refused with a message before anything is sent; a lost server keeps
// the page and starts no further job. UI thread.
class WizardPageBackupSummary : public WizardResultPage {
 public:
  explicit WizardPageBackupSummary(int templateId);

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  // Stays with "Storage server not found" when the chosen backup server is not the console's.
  WizardStepResult GetNextStep() override;

  // The summary of the context's choices; empty when the chosen backup server is unknown.
  static std::string SummaryText(const WizardExecutionContext& context);

 private:
  ui::Window* GetSheetWindow() const;
};
