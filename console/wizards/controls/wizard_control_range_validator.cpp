#include "console/wizards/controls/wizard_control_range_validator.h"

#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/text/number_text.h"
#include "foundation/xml/element.h"

namespace {

void ReplaceEvery(std::string& text, const std::string& marker, const std::string& by) {
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + by.size())) {
    text.replace(at, marker.size(), by);
  }
}

}  // namespace

bool WizardControlRangeValidator::Load(const xml::XmlElement& element) {
  if (!WizardControlValidator::Load(element)) return false;
  const xml::XmlElement numeric = FirstChildNamed(element, "numeric", false);
  if (numeric.IsValid()) {
    minValue_ = numeric.GetAttribute("minValue", "");
    maxValue_ = numeric.GetAttribute("maxValue", "");
    minimum_ = StrToInt64(minValue_, 0);
    maximum_ = StrToInt64(maxValue_, 0);
  }
  return true;
}

bool WizardControlRangeValidator::Validate(WizardPageControl& control) {
  const std::string text = control.GetWindowText();
  if (text.empty() || maximum_ <= minimum_) return false;
  const int64_t number = StrToInt64(text, 0);
  return minimum_ <= number && number <= maximum_;
}

std::string WizardControlRangeValidator::GetErrorMessage() const {
  std::string message = WizardControlValidator::GetErrorMessage();
  ReplaceEvery(message, "%1", minValue_);
  ReplaceEvery(message, "%2", maxValue_);
  return message;
}
