/*
 * Evaluates the conditions of wizard descriptions and reads the validators or operations that they
 * guard. Loading fills the shared record first, then the sub-conditions, then the list a derived
 * class adds. Evaluation tests the condition's own function and then its sub-conditions, all of
 * which must hold. The tested object is a registered control or, failing that, the text of a
 * context parameter; functions over several objects are handled here, and the rest are left to the
 * object's own check.
 */
#include "console/wizards/conditions/wizard_condition.h"

#include <stdexcept>

#include "console/backup/model/backup_servers_storage.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/values/ziz_text.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr uint32_t kHyperVisorEsx = 11;

}  // namespace

void ReadValidatorConditions(const xml::XmlElement& validators,
                             std::vector<SharedPtr<WizardValidatorCondition>>& into) {
  // Load's result is not looked at: an element that names no known validator still adds a
  // condition, with an empty list, so the entries match the element children one to one.
  ForEachChildElement(validators, [&into](const xml::XmlElement& child) {
    SharedPtr<WizardValidatorCondition> condition(new WizardValidatorCondition());
    condition->Load(child);
    into.push_back(condition);
  });
}

WizardCondition::WizardCondition() = default;
WizardCondition::~WizardCondition() = default;

bool WizardCondition::Load(const xml::XmlElement& element) {
  if (!ConditionRecord::Load(element)) return false;
  const xml::XmlElement conditions = FirstChildNamed(element, "conditions", false);
  if (conditions.IsValid()) {
    ForEachChildNamed(conditions, "if", false, [this](const xml::XmlElement& child) {
      // Sub-conditions are validator conditions, so they always test a field, and since they load
      // through this same method they may hold sub-conditions of their own.
      SharedPtr<WizardValidatorCondition> condition(new WizardValidatorCondition());
      condition->Load(child);
      subConditions_.push_back(condition);
    });
  }
  return true;
}

// Stops at the first part that does not hold. A condition without a function goes straight to its
// sub-conditions, so it holds when there are none, even with a null controller; a sub-condition
// with a function still fails on null.
bool WizardCondition::Evaluate(IWizardExecutionController* controller) {
  if (!IsUnconditional()) {
    if (controller == nullptr || !EvaluateOwn(*controller)) return false;
  }
  for (const auto& condition : subConditions_) {
    if (!condition->Evaluate(controller)) return false;
  }
  return true;
}

bool WizardCondition::EvaluateOwn(IWizardExecutionController& controller) {
  WizardExecutionContext* context = controller.GetExecutionContext();
  if (context == nullptr) return false;
  // The object: the control registered under the name, else the parameter's text, compared
  // with case.
  const ZIZType* object = nullptr;
  // Declared outside the block below because `object` may point to it until the switch is done.
  ZIZText parameterText(true);
  // Without a target the object stays null, which the multi-object functions accept but the
  // default branch answers with false.
  if (objectType_ != ConditionTarget::kNoTarget) {
    object = controller.GetGenericParameter(objectName_);
    if (object == nullptr) {
      parameterText = ZIZText(context->GetParameterValue(objectName_), true);
      object = &parameterText;
    }
  }
  switch (function_) {
    case Function::kIsAtLeastOneObjectNotEqual:
      return AnyObjectMatches(object, *context, false);
    case Function::kIsAtLeastOneObjectEqual:
      return AnyObjectMatches(object, *context, true);
    case Function::kIsAllObjectsEqual:
      return AllObjectsEqual(*context);
    case Function::kIsESXGuestMachine:
      return IsEsxGuestMachine(object, *context);
    default:
      return object != nullptr && object->CheckCondition(*this, *context);
  }
}

// The object, or without one the first parameter's value, is compared with the context parameters
// that the remaining values name. With param1 "a", param2 "P" and P holding "a", the equal form
// holds; if P held "A", only the not-equal form would. Without an object a single parameter leaves
// nothing to compare, and the answer is false.
bool WizardCondition::AnyObjectMatches(const ZIZType* object, IWizardExecutionContext& context,
                                       bool equal) const {
  int first = 0;
  ZIZText reference(true);
  if (object == nullptr) {
    if (parameters_.empty()) return false;
    reference = ZIZText(EvaluateParameter(0, context), true);
    object = &reference;
    first = 1;
  }
  for (int i = first; i < GetParametersCount(); ++i) {
    // Two steps: the evaluated value is the name of a context parameter, and that parameter's text
    // is what is compared.
    const std::string value = context.GetParameterValue(EvaluateParameter(i, context));
    if (object->IsEqualToText(value) == equal) return true;
  }
  return false;
}

// The condition's object plays no part: the first value is the reference, the others name context
// parameters. One parameter alone holds, as nothing contradicts it; none does not.
bool WizardCondition::AllObjectsEqual(IWizardExecutionContext& context) const {
  if (parameters_.empty()) return false;
  const ZIZText reference(EvaluateParameter(0, context), true);
  for (int i = 1; i < GetParametersCount(); ++i) {
    if (!reference.IsEqualToText(context.GetParameterValue(EvaluateParameter(i, context)))) {
      return false;
    }
  }
  return true;
}

// The first parameter gives the server's address, and the object's text gives the machine as the
// part before the first '#': "vm1#7" asks for "vm1". Text without '#' asks for an empty name. An
// unknown server, a missing object or an unknown machine means false.
bool WizardCondition::IsEsxGuestMachine(const ZIZType* object,
                                        IWizardExecutionContext& context) const {
  const std::string name = parameters_.empty() ? std::string() : EvaluateParameter(0, context);
  SharedPtr<BackupServer> server = GetBackupServersStorage().FindServerByAddress(name);
  if (server.Get() == nullptr || object == nullptr) return false;
  const std::string text = object->GetValueText();
  const size_t hash = text.find('#');
  const std::string machineName = hash == std::string::npos ? std::string() : text.substr(0, hash);
  SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine(machineName);
  return machine.Get() != nullptr && machine->GetHostType() == kHyperVisorEsx;
}

WizardValidatorCondition::WizardValidatorCondition() : validators_(new Validators()) {}
WizardValidatorCondition::~WizardValidatorCondition() = default;

bool WizardValidatorCondition::Load(const xml::XmlElement& element) {
  // A new list, so a second Load replaces the validators, and an invalid element leaves an empty
  // list, never null.
  validators_ = SharedPtr<Validators>(new Validators());
  if (!element.IsValid()) return false;
  auto addValidator = [this](const xml::XmlElement& validatorElement) {
    SharedPtr<WizardPageValidator> validator = CreateWizardValidator(validatorElement.GetName());
    // Children that name no validator are passed over without an error.
    if (validator.Get() == nullptr) return;
    validator->Load(validatorElement);
    AddValidator(validator);
  };
  if (element.GetName() == "if") {
    WizardCondition::Load(element);
    // Must follow the Load above, which reads the object type from the element; a validator
    // condition tests a field whatever the XML says.
    SetObjectType(ConditionTarget::kTargetField);
    ForEachChildElement(element, addValidator);
  } else {
    // No record is read for a bare validator, so no function is set and the validator always
    // applies.
    addValidator(element);
  }
  return true;
}

void WizardValidatorCondition::AddValidator(const SharedPtr<WizardPageValidator>& validator) {
  validators_->push_back(validator);
}

void WizardValidatorCondition::Localize(const ILanguageDataProvider* provider) {
  for (const auto& validator : *validators_) validator->Localize(provider);
}

SharedPtr<WizardPageValidator> WizardValidatorCondition::GetValidator(int index) const {
  if (index < 0 || index >= GetValidatorsCount()) {
    throw std::invalid_argument("validator " + std::to_string(index) + " is outside a list of " +
                                std::to_string(GetValidatorsCount()));
  }
  return (*validators_)[static_cast<size_t>(index)];
}

WizardEventCondition::WizardEventCondition() : operations_(new Operations()) {
  // Gives a condition built in code, without Load, a defined target.
  SetObjectType(ConditionTarget::kTargetField);
}
WizardEventCondition::~WizardEventCondition() = default;

bool WizardEventCondition::Load(const xml::XmlElement& element) {
  if (!WizardCondition::Load(element)) return false;
  // Replaced only after the record was read, so a failed Load keeps the earlier operations.
  operations_ = SharedPtr<Operations>(new Operations());
  ForEachChildNamed(element, "do", false, [this](const xml::XmlElement& child) {
    SharedPtr<WizardPageOperation> operation(new WizardPageOperation());
    operation->Load(child);
    // Invalid operations are dropped here, so indices count only the valid ones.
    if (operation->IsValid()) AddOperation(operation);
  });
  return true;
}

void WizardEventCondition::AddOperation(const SharedPtr<WizardPageOperation>& operation) {
  operations_->push_back(operation);
}

SharedPtr<WizardPageOperation> WizardEventCondition::GetOperation(int index) const {
  if (index < 0 || index >= GetOperationsCount()) {
    throw std::invalid_argument("operation " + std::to_string(index) + " is outside a list of " +
                                std::to_string(GetOperationsCount()));
  }
  return (*operations_)[static_cast<size_t>(index)];
}
