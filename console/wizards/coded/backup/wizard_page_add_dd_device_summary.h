#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

class HostID;
class WizardAddDDDevice;

// The add-DD-device wizard's summary (template 31888): the device and the settings the
// deduplication plug-in describes, and on Next the creation: the plug-in's command (its name
// the context's "RunCommandName", "add" when empty) sent to the server the host page named, the
// new device taken from the reply and completed by the plug-in, then the target ("TargetName")
// made with it. Every failure leads to the error page with its reason in CONTEXT_ERROR_MESSAGE;
// a lost server is reported to the console too. A device made before a failed target stays.
// UI thread.
class WizardPageAddDDDeviceSummary : public WizardResultPage {
 public:
  // How long the creation command may take.
  static constexpr int kCreationTimeoutSeconds = 180;

  explicit WizardPageAddDDDeviceSummary(int templateId);

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
  WizardStepResult GetNextStep() override;

 private:
  WizardAddDDDevice* Wizard() const;
  // The error page with `message`; a lost server reported first when `lost`.
  WizardStepResult Fail(const HostID& server, bool lost, const std::string& message);
};
