#pragma once

#include "console/shell/panes/console_switch_list.h"
#include "console/wizards/pages/wizard_page_template.h"

class CodedWizardSheet;

// The add-device wizard's choice of a device group (disks, tapes, ...) before the device-type
// pages: one radio row for each group of the tree's root that holds device kinds, in the root's
// order. Next makes the chosen group the wizard's chosen item (an empty one when no group has
// kinds), which the first device-type page then steps into. Every forward entry lists the
// groups anew with the first one chosen; a return by Back keeps the row and steps the wizard
// back to the root. The wizard owns the page. UI thread.
class WizardPageSelectDeviceGroup : public WizardPageTemplate {
 public:
  static constexpr ui::Rect kListRect{21, 0, 485, 400};

  WizardPageSelectDeviceGroup();
  ~WizardPageSelectDeviceGroup() override;

  void Localize(const ILanguageDataProvider*) override {}
  void RefreshControls() override;
  void RefreshControlsOnReturn() override;
  void StoreControlValues() override;

  ConsoleSwitchList& choices() { return choices_; }

 protected:
  bool OnInitDialog() override;

 private:
  CodedWizardSheet* Wizard() const;

  ConsoleSwitchList choices_;
};
