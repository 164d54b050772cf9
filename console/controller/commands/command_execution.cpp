#include "console/controller/commands/command_execution.h"

#include "console/controller/operations/console_command.h"
#include "console/controller/operations/described/server_operation.h"
#include "console/plugins/expressions/description_reading.h"
#include "control_client/response.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

CommandOperation::CommandOperation() = default;
CommandOperation::~CommandOperation() = default;

bool CommandOperation::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || !EqualsIgnoringCase(element.GetName(), ServerOperation::GetTypeName())) {
    return false;
  }
  errorMessage_ = element.GetAttribute("errorMessage", "");
  localizedErrorMessage_ = errorMessage_;
  attempts_ = element.GetAttributeInt("countAttemptsOnError", 1);
  pauseMs_ = element.GetAttributeInt("pauseBetweenAttemptsOnError", 0);
  // Kept whatever it read: an operation without a command name is passed over when it runs.
  operation_.Reset(new ServerOperation());
  operation_->Load(element);
  return true;
}

void CommandOperation::Localize(const ILanguageDataProvider* provider) {
  if (operation_.Get() != nullptr) operation_->Localize();
  if (provider != nullptr && !errorMessage_.empty()) localizedErrorMessage_ = provider->GetText(errorMessage_);
}

int CommandOperation::GetParameterCount() const {
  return operation_.Get() != nullptr ? operation_->GetParamCount() : 0;
}

std::string CommandOperation::GetParameterName(int index) const {
  return index >= 0 && index < GetParameterCount() ? operation_->GetParamName(index) : std::string();
}

void CommandOperation::GetParameter(int index, std::string& name, std::string& valueFrom,
                                    std::string& value) const {
  name.clear();
  valueFrom.clear();
  value.clear();
  if (index < 0 || index >= GetParameterCount()) return;
  bool alwaysActual = false;
  operation_->GetParamDescription(index, name, valueFrom, alwaysActual, value);
}

std::string CommandOperation::GetOperationName() const {
  return operation_.Get() != nullptr ? operation_->GetCommandName() : std::string();
}

int CommandOperation::HasServerOperation() const { return operation_.Get() != nullptr ? 1 : 0; }

std::string CommandOperation::GetPluginName() const {
  return operation_.Get() != nullptr ? operation_->GetPluginName() : std::string();
}

std::string CommandOperation::GetDescription() const {
  return operation_.Get() != nullptr ? operation_->GetLocalizedDescription() : std::string();
}

std::string CommandOperation::GetStatusField() const {
  return operation_.Get() != nullptr ? operation_->GetStatusField() : std::string();
}

const OperationRemoteHostParameters* CommandOperation::GetHostParameters() const {
  return operation_.Get() != nullptr ? operation_->GetHostDescriptor().Get() : nullptr;
}

void CommandOperation::ApplyContextParams(CLVResponse& reply, IConsoleCommandResult& result) const {
  if (operation_.Get() == nullptr) return;
  const SharedPtr<ServerOperation::ResultParameters> parameters = operation_->GetContextParameters();
  if (parameters.Get() == nullptr) return;
  reply.LoadXml();
  for (int i = 0; i < parameters->GetCount(); ++i) {
    const SharedPtr<OperationNamedParameter>& parameter = parameters->GetValueAt(i);
    const std::string& key =
        parameter->GetValueFrom().empty() ? parameter->GetName() : parameter->GetValueFrom();
    result.SetParameterValue(parameter->GetName(), reply.GetParamValue(key));
  }
  reply.Unload();
}

CommandCondition::CommandCondition() = default;
CommandCondition::~CommandCondition() = default;

void CommandCondition::Localize(const ILanguageDataProvider* provider) {
  for (const auto& operation : operations_) operation->Localize(provider);
}

SharedPtr<CommandOperation> CommandCondition::GetOperation(int index) const {
  return index >= 0 && index < GetOperationCount() ? operations_[static_cast<std::size_t>(index)]
                                                   : SharedPtr<CommandOperation>();
}

bool CommandConditionFaked::Load(const xml::XmlElement& element) {
  SharedPtr<CommandOperation> operation(new CommandOperation());
  operation->Load(element);
  if (operation->IsValid()) operations_.push_back(operation);
  return true;
}

bool CommandExecution::Load(const xml::XmlElement& element) {
  conditions_.clear();
  ForEachChildElement(element, [this](const xml::XmlElement& child) {
    SharedPtr<CommandCondition> condition;
    if (EqualsIgnoringCase(child.GetName(), "if")) {
      condition.Reset(new CommandCondition());
      condition->ConditionRecord::Load(child);
    } else {
      condition.Reset(new CommandConditionFaked());
      condition->Load(child);
    }
    if (condition->IsValid()) conditions_.push_back(condition);
  });
  return true;
}

void CommandExecution::Localize(const ILanguageDataProvider* provider) {
  for (const auto& condition : conditions_) condition->Localize(provider);
}

SharedPtr<CommandCondition> CommandExecution::GetCondition(int index) const {
  return index >= 0 && index < GetConditionCount() ? conditions_[static_cast<std::size_t>(index)]
                                                   : SharedPtr<CommandCondition>();
}
