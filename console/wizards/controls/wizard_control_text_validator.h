#pragma once

#include <cstdint>
#include <string>

#include "console/wizards/controls/wizard_control_validator.h"

// "textValidator": the text in the control's window must hold none of the `format` child's
// "forbiddenChars", no upper-case letter A-Z when "allowUperCaseChars" is false, no
// lower-case letter a-z when "allowLowCaseChars" is false, and with "printableAscii" true
// nothing but the printable ASCII characters other than the blank, '!' to '~' (a name a
// server takes as one word: no blank, no control character, no letter of another alphabet)
// (the format rule), and from
// "minChars" to "maxChars" characters (the `metrics` child; 0 to 255 by default). A failing
// rule reports its own message, or the validator's when the rule has none.
class WizardControlTextValidator : public WizardControlValidator {
 public:
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;
  bool Validate(WizardPageControl& control) override;
  std::string GetErrorMessage() const override;

 private:
  struct Rule {
    std::string messageKey;
    std::string message;
  };
  void Fail(const Rule& rule);

  std::string forbiddenChars_;
  bool allowUpperCaseChars_ = true;
  bool allowLowerCaseChars_ = true;
  bool printableAsciiOnly_ = false;
  Rule format_;
  int32_t maxChars_ = 255;
  int32_t minChars_ = 0;
  Rule metrics_;
  std::string failureMessage_;
};
