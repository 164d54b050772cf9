/*
 * Takes an operation's command name and description from its XML and answers questions about its
 * parameters by name or by position. Load has to come first; Localize may follow and be repeated,
 * because it starts from the untranslated description each time. The parameter list is filled
 * separately through AddParameter, and Load leaves it alone.
 */
#include "console/controller/operations/operation.h"

#include "console/plugins/expressions/expression.h"
#include "console/controller/operations/operation_named_parameter.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/xml/element.h"

bool Operation::Load(const xml::XmlElement& element) {
  const std::string command = element.GetAttribute("operation", "");
  if (command.empty()) return false;
  commandName_ = command;
  description_ = element.GetAttribute("description", "");
  localizedDescription_ = description_;
  return true;
}

void Operation::Localize() {
  std::string text;
  localizedDescription_ =
      !description_.empty() && GetLocalizationManager().Translate(description_, text) ? text
                                                                                       : description_;
}

void Operation::GetParamDescription(int index, std::string& name, std::string& valueFrom,
                                    bool& alwaysActual, std::string& constantText) const {
  // The index must lie from 0 to GetParamCount() - 1: the entry found is dereferenced directly.
  const SharedPtr<OperationNamedParameter>& parameter = parameters_.GetValueAt(index);
  name = parameter->GetName();
  valueFrom = parameter->GetValueFrom();
  alwaysActual = parameter->IsAlwaysActual();
  constantText = parameter->GetConstantText();
}

SharedPtr<Expression> Operation::GetParamExpression(const std::string& name) const {
  const SharedPtr<OperationNamedParameter> parameter = parameters_.GetValue(name);
  return parameter.Get() != nullptr ? parameter->GetExpression() : SharedPtr<Expression>();
}

SharedPtr<Expression> Operation::GetParamExpression(int index) const {
  return parameters_.GetValueAt(index)->GetExpression();
}

void Operation::AddParameter(const SharedPtr<OperationNamedParameter>& parameter) {
  // The key is the parameter's own name, so a parameter has to be loaded before it is added.
  parameters_.SetValue(parameter->GetName(), parameter);
}
