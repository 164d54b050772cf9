#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

class WizardExecutionContext;

// The machine restore wizard's summary (template 31888): what the plug-in's pages chose (the
// machine to restore to, "MachineGUID" up to its "#"; the archive, "ArchiveGUID"; the place,
// "RestorePlaceType" or else "RestorePlaceTypeESX") found in the wizard's backup server, and on
// Next the restore job started on the server in a task-manager session; the outcome goes to
// "commandInfo" for the finish page. A choice the server does not know, a job record that
// cannot be made (a text too long for its field, a server without a storage pool) or a task
// manager busy with another session keep the page with an error box and send nothing; a command
// that cannot be sent hands the server to the console's lost-connection action. UI thread.
class WizardPageRestoreSummary : public WizardResultPage {
 public:
  WizardPageRestoreSummary();

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  WizardStepResult GetNextStep() override;

  // The summary of the context's choices, or why there is none.
  static std::string SummaryText(const WizardExecutionContext& context);

};
