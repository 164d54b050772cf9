#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

class WizardExecutionContext;

// The storage pool wizard's summary (template 31888): the pool's name, location, number of
// archives kept and description as the plug-in's pages left them, and on Next the pool record
// sent to the backup server in a task-manager session. The outcome goes to "commandError" for
// the finish page (empty on success). A name, location or description the record cannot hold
// whole, a keep count above 32 bits, a wizard without its pool or a task manager busy with
// another session keep the page with an error box and send nothing; a command that cannot be
// sent hands the server to the console's lost-connection action and keeps the page. UI thread.
class WizardPageConfigStoragePoolSummary : public WizardResultPage {
 public:
  static constexpr char kErrorParameter[] = "commandError";

  WizardPageConfigStoragePoolSummary();

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  WizardStepResult GetNextStep() override;

  // The settings list of the context's choices.
  static std::string SummaryText(const WizardExecutionContext& context);

};
