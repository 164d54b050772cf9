#pragma once

#include <string>

class ILocalizableDescription;
class IWizardExecutionController;

// A described dialog as wizards use it: made by its plug-in by name, used once (shown, or only
// its validators run) and then released. User-interface thread.
class IWizardDialog {
 public:
  virtual ILocalizableDescription* GetLocalizable() = 0;
  // Shows the dialog modally over the calling wizard; OK (once the dialog's validators pass)
  // writes its values into the wizard's parameters. The dialog's result (OK or Cancel).
  virtual int ShowModal(IWizardExecutionController* caller) = 0;
  // Runs the dialog's validators against the wizard's parameters without showing it; false
  // with the failure's message and details.
  virtual bool Validate(IWizardExecutionController* caller, std::string& message,
                        std::string& details) = 0;
  // Deletes the dialog.
  virtual void Release() = 0;

 protected:
  virtual ~IWizardDialog() = default;
};
