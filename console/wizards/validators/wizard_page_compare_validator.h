#pragma once

#include <string>

#include "console/wizards/validators/wizard_page_validator.h"

class Expression;

// The page validator `compareValidator`: the wizard parameter named by validateParamName
// compared with one or two expressions ("param1", "param2") by a function ("function", default
// "Equal"). Equal, NotEqual, Contain and NotContain compare with case, ContainNoCase without;
// More, MoreAndEqual, Less and Between (both ends included) compare unsigned 64-bit decimal
// numbers, an empty text being 0; Empty and NotEmpty test the value alone; any other function
// passes. A validator without validateParamName never fails. User-interface thread.
class WizardPageCompareValidator : public WizardPageValidator {
 public:
  WizardPageCompareValidator();
  ~WizardPageCompareValidator() override;
  bool Load(const xml::XmlElement& element) override;
  // On failure `message` is the formatted error message; `details` is not touched.
  bool Validate(IWizardPage* page, IWizardExecutionServices* services, std::string& message,
                std::string& details) override;
  int GetFunction() const { return function_; }

 private:
  bool Holds(const std::string& value, const std::string& first, const std::string& second) const;

  int function_;
  SharedPtr<Expression> param1_;
  SharedPtr<Expression> param2_;
};
