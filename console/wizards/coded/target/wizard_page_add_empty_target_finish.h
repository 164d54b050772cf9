#pragma once

#include "console/wizards/coded/target/wizard_result_page.h"

// The add-empty-target wizard's finish page: the new target's name (the context parameter
// TargetName) and alias. UI thread.
class WizardPageAddEmptyTargetFinish : public WizardResultPage {
 public:
  WizardPageAddEmptyTargetFinish();

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;
};
