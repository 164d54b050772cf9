#pragma once

#include <string>

#include "console/wizards/controls/wizard_control_button.h"

// The control of "dialogButton": a push button that shows the dialog page the wizard's plug-in
// describes under "dlgName", modally over the wizard, and makes its own page the wizard's
// current one again; then the button's OnButtonClicked handlers run. It has no value. A name the
// plug-in does not describe, or a wizard without a plug-in, shows nothing. User-interface thread.
class WizardControlDialog : public WizardControlButton {
 public:
  WizardControlDialog() = default;
  WizardControlDialog& operator=(const WizardControlDialog&) = delete;

  // The base reading, then "dlgName".
  bool Load(const xml::XmlElement& element) override;
  // Appends an empty "dialogButton".
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlDialog(*this); }
  // A click shows the dialog first; the page then runs the OnButtonClicked handlers.
  bool CheckChange(int code) override;
  bool HandleCommand(int, int) override { return false; }
  // Shows the dialog; false when there is none to show.
  bool OpenDialog();

  const std::string& GetDialogName() const { return dialogName_; }

 protected:
  WizardControlDialog(const WizardControlDialog& other) = default;

 private:
  std::string dialogName_;
};
