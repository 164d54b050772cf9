#pragma once

// What the validator tests share: a validator read from its element by the factory, and the
// services a validator is run with when only the context matters. Header only.

#include <string>

#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace validators_testing {

// A validator element read by its factory's class; null when the name makes none.
inline SharedPtr<WizardPageValidator> Read(const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(xml)) return {};
  SharedPtr<WizardPageValidator> validator = CreateWizardValidator(document.GetRoot().GetName());
  if (validator.Get() != nullptr) validator->Load(document.GetRoot());
  return validator;
}

class ContextServices : public IWizardExecutionServices {
 public:
  explicit ContextServices(WizardExecutionContext& context) : context_(context) {}
  WizardExecutionContext* GetExecutionContext() override { return &context_; }
  ui::Window* GetSheet() override { return nullptr; }
  IWizardPage* FindPage(const std::string&) override { return nullptr; }
  void ShowWaitPanel(const std::string&, const std::string&) override {}
  void HideWaitPanel() override {}

 private:
  WizardExecutionContext& context_;
};

}  // namespace validators_testing
