#pragma once

#include "console/wizards/coded/target/wizard_result_page.h"

// The page a coded wizard jumps to when its work fails (step code 98): the title, the label
// "Error occurred" and the context parameter CONTEXT_ERROR_MESSAGE in its details box, or the
// plug-in's error text when the context holds none; the plug-in's title, label, bottom line
// and icon replace the page's own where it gives them. The user may go back or cancel from
// it; it offers no Next. UI thread.
class WizardPageAddDeviceError : public WizardResultPage {
 public:
  static constexpr char kErrorMessageParameter[] = "CONTEXT_ERROR_MESSAGE";

  explicit WizardPageAddDeviceError(int templateId);

  void RefreshControls() override;
  void Localize(const ILanguageDataProvider* provider) override;
};
