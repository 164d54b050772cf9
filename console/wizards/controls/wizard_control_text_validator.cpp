#include "console/wizards/controls/wizard_control_text_validator.h"

#include <algorithm>

#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

// Characters, not bytes: a name typed in any script counts one per letter.
std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool HasCharIn(const std::string& text, char first, char last) {
  return std::any_of(text.begin(), text.end(), [=](char c) { return c >= first && c <= last; });
}

}  // namespace

bool WizardControlTextValidator::Load(const xml::XmlElement& element) {
  if (!WizardControlValidator::Load(element)) return false;
  ForEachChildElement(element, [this](const xml::XmlElement& child) {
    const std::string name = child.GetName();
    if (EqualsIgnoringCase(name, "format")) {
      forbiddenChars_ = child.GetAttribute("forbiddenChars", "");
      allowUpperCaseChars_ = child.GetAttributeBool("allowUperCaseChars", true);
      allowLowerCaseChars_ = child.GetAttributeBool("allowLowCaseChars", true);
      format_.messageKey = child.GetAttribute("errorMessage", "");
    } else if (EqualsIgnoringCase(name, "metrics")) {
      maxChars_ = child.GetAttributeInt("maxChars", 255);
      minChars_ = child.GetAttributeInt("minChars", 0);
      metrics_.messageKey = child.GetAttribute("errorMessage", "");
    }
  });
  return true;
}

void WizardControlTextValidator::Localize(const ILanguageDataProvider* provider) {
  WizardControlValidator::Localize(provider);
  if (provider == nullptr) return;
  for (Rule* rule : {&format_, &metrics_}) {
    if (!rule->messageKey.empty()) rule->message = provider->GetText(rule->messageKey);
  }
}

void WizardControlTextValidator::Fail(const Rule& rule) {
  if (!rule.message.empty()) failureMessage_ = rule.message;
}

bool WizardControlTextValidator::Validate(WizardPageControl& control) {
  failureMessage_.clear();
  const std::string text = control.GetWindowText();
  const bool forbidden =
      !forbiddenChars_.empty() && text.find_first_of(forbiddenChars_) != std::string::npos;
  if (forbidden || (!allowUpperCaseChars_ && HasCharIn(text, 'A', 'Z')) ||
      (!allowLowerCaseChars_ && HasCharIn(text, 'a', 'z'))) {
    Fail(format_);
    return false;
  }
  const std::size_t length = CharacterCount(text);
  if (length > static_cast<std::size_t>(std::max(maxChars_, 0)) ||
      length < static_cast<std::size_t>(std::max(minChars_, 0))) {
    Fail(metrics_);
    return false;
  }
  return true;
}

std::string WizardControlTextValidator::GetErrorMessage() const {
  return failureMessage_.empty() ? WizardControlValidator::GetErrorMessage() : failureMessage_;
}
