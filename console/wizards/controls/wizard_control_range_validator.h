#pragma once

#include <cstdint>
#include <string>

#include "console/wizards/controls/wizard_control_validator.h"

// "rangeValidator": the text in the control's window, read as a signed 64-bit decimal number
// (leading blanks and a sign allowed, reading stops at the first other character), must lie
// within the bounds of its `numeric` child ("minValue", "maxValue"). An empty text fails, and so
// does every text while the maximum is not above the minimum. Its message may hold "%1" and
// "%2", replaced by the bounds as the description writes them.
class WizardControlRangeValidator : public WizardControlValidator {
 public:
  WizardControlRangeValidator() = default;
  WizardControlRangeValidator(int64_t minimum, int64_t maximum, const std::string& errorMessage,
                              bool useGlobalLocalizer)
      : WizardControlValidator(errorMessage, useGlobalLocalizer),
        minimum_(minimum),
        maximum_(maximum) {}
  bool Load(const xml::XmlElement& element) override;
  bool Validate(WizardPageControl& control) override;
  std::string GetErrorMessage() const override;
  // New bounds; the texts shown for %1 and %2 stay.
  void SetRange(int64_t minimum, int64_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  int64_t GetMinimum() const { return minimum_; }
  int64_t GetMaximum() const { return maximum_; }

 private:
  int64_t minimum_ = 0;
  int64_t maximum_ = 0;
  std::string minValue_;
  std::string maxValue_;
};
