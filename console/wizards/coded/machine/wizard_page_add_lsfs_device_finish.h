#pragma once

#include <string>

#include "console/wizards/coded/target/wizard_result_page.h"

// The add-device wizard's finish page: the created device's name and the target it is reached
// through ("Target is not assigned" without one), as the plug-in of the run reports them. The
// Aero layout has room for 70 characters of the name; a longer one ends in "...". UI thread.
class WizardPageAddLSFSDeviceFinish : public WizardResultPage {
 public:
  static constexpr std::size_t kAeroNameLength = 70;

  WizardPageAddLSFSDeviceFinish();

  void Localize(const ILanguageDataProvider* provider) override;
  void RefreshControls() override;

  // The name as the layout shows it.
  static std::string FitName(const std::string& name, bool aero);

 protected:
  // The details line for the device's target: "Target is not assigned" without one.
  virtual std::string TargetText(const std::string& target) const;
};
