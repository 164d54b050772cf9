#include "console/wizards/controls/wizard_control_text_validator.h"

#include <algorithm>

#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters, not bytes: a name typed in any script counts one per letter.
std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// Whether `text` holds one of the characters of `characters` (whole UTF-8 sequences, so a
// letter of another script matches only itself).
bool HoldsAnyOf(const std::string& text, const std::string& characters) {
  for (std::size_t at = 0; at < characters.size();) {
    std::size_t end = at + 1;
    while (end < characters.size() && IsContinuationByte(characters[end])) ++end;
    if (text.find(characters.data() + at, 0, end - at) != std::string::npos) return true;
    at = end;
  }
  return false;
}

bool HasCharIn(const std::string& text, char first, char last) {
  return std::any_of(text.begin(), text.end(), [=](char c) { return c >= first && c <= last; });
}

bool IsPrintableAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '!' && c <= '~'; });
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
      printableAsciiOnly_ = child.GetAttributeBool("printableAscii", false);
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
  const bool forbidden = HoldsAnyOf(text, forbiddenChars_);
  if (forbidden || (!allowUpperCaseChars_ && HasCharIn(text, 'A', 'Z')) ||
      (!allowLowerCaseChars_ && HasCharIn(text, 'a', 'z')) || (printableAsciiOnly_ && !IsPrintableAscii(text))) {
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
