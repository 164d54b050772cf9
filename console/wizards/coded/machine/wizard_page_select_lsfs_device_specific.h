#pragma once

#include "console/shell/panes/console_switch_list.h"
#include "console/wizards/pages/wizard_page_template.h"

class CodedWizardSheet;

// One level of the add-device wizard's device-kind tree as radio rows, row i for item i of the
// wizard's current step. Next with a leaf chosen hands its plug-in and wizard names to the
// context and asks for the plug-in's pages (step code 99); with a group chosen it adds the
// device-type page of the next level. Next with nothing to choose, or with a group deeper than
// the wizard has pages for, stays on the page behind one error box. Back onto the page undoes
// its last Next and removes every page after the wizard's last fixed one. The wizard owns the
// page; the current step and the chosen item are the wizard's. UI thread.
class WizardPageSelectLSFSDeviceSpecific : public WizardPageTemplate {
 public:
  static constexpr int kListLeft = 21;

  WizardPageSelectLSFSDeviceSpecific();
  ~WizardPageSelectLSFSDeviceSpecific() override;

  void Localize(const ILanguageDataProvider*) override {}
  // Steps into the item chosen on the page before and lists the current step's items.
  void RefreshControls() override;
  void RefreshControlsOnReturn() override;
  // The chosen row's item becomes the wizard's chosen item.
  void StoreControlValues() override;
  WizardStepResult GetNextStep() override;

  ConsoleSwitchList& choices() { return choices_; }

 protected:
  // The page on another empty template (a wider wizard's).
  explicit WizardPageSelectLSFSDeviceSpecific(int templateId);
  bool OnInitDialog() override;

 private:
  CodedWizardSheet* Wizard() const;
  void FillList();

  ConsoleSwitchList choices_;
  // The page's last Next handed a leaf's wizard over.
  bool pluginChosen_ = false;
};
