#include "console/wizards/conditions/wizard_page_condition.h"

#include "console/wizards/operations/wizard_page_operation.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

WizardPageCondition::WizardPageCondition() = default;
WizardPageCondition::~WizardPageCondition() = default;

bool WizardPageCondition::Load(const xml::XmlElement& element) {
  if (!WizardCondition::Load(element)) return false;
  CollectOperations(element);
  return true;
}

SharedPtr<Operation> WizardPageCondition::MakeOperation(const xml::XmlElement& element) {
  if (!element.IsValid() || !EqualsIgnoringCase(element.GetName(), "do")) return {};
  auto* operation = new WizardPageOperation();
  SharedPtr<Operation> held(operation);
  operation->Load(element);
  return held;
}

void WizardPageCondition::CollectOperations(const xml::XmlElement& element) {
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<Operation> operation = MakeOperation(children.GetItem(i));
    if (operation.Get() != nullptr) AddOperation(operation);
  }
}

SharedPtr<Operation> WizardPageCondition::GetOperation(int index) const {
  if (index < 0 || index >= GetOperationCount()) return {};
  return operations_[static_cast<size_t>(index)];
}

void WizardPageCondition::Localize(const ILanguageDataProvider*) {
  for (const auto& operation : operations_) operation->Localize();
}

bool WizardPageConditionEmpty::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  SharedPtr<Operation> operation = MakeOperation(element);
  if (operation.Get() != nullptr) AddOperation(operation);
  return true;
}
