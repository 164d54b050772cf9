#include "console/controller/commands/command_validation.h"

#include <mutex>
#include <set>

#include "console/controller/commands/command_expression_context.h"
#include "console/controller/operations/console_command.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/log_manager.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// A rule of another function than "Equal" would stop commands that run today if it fired: it
// is read and never fires, and each such function is logged the first time a rule uses it.
void LogNeverFiringFunction(const std::string& function) {
  static std::mutex lock;
  static std::set<std::string> logged;
  std::lock_guard<std::mutex> hold(lock);
  if (!logged.insert(function).second) return;
  GetLogManager().LogInfo(
      "CommandValidationCondition::Load>> validation function \"%s\" is read but never checked",
      function.c_str());
}

}  // namespace

bool CommandValidationNotifier::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const std::string name = element.GetName();
  if (EqualsIgnoringCase(name, "error")) {
    kind_ = kError;
  } else if (EqualsIgnoringCase(name, "warning")) {
    kind_ = kWarning;
  } else {
    return false;
  }
  message_ = element.GetAttribute("message", "");
  description_ = element.GetAttribute("description", "");
  // Shown as written until the plug-in's language translates them.
  localizedMessage_ = message_;
  localizedDescription_ = description_;
  if (kind_ == kWarning) {
    const std::string mode = element.GetAttribute("mode", "");
    if (!mode.empty()) mode_ = EqualsIgnoringCase(mode, "YesOnly") ? kYesOnly : kYesNo;
  }
  return true;
}

void CommandValidationNotifier::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) return;
  localizedMessage_ = provider->GetText(message_);
  if (!description_.empty()) localizedDescription_ = provider->GetText(description_);
}

bool CommandValidationCondition::Load(const xml::XmlElement& element) {
  if (!ConditionRecord::Load(element)) return false;
  if (GetFunction() != Function::kEqual && GetFunction() != Function::kNone) {
    LogNeverFiringFunction(element.GetAttribute("function", ""));
  }
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid()) continue;
    SharedPtr<CommandValidationNotifier> notifier(new CommandValidationNotifier());
    notifier->Load(child);
    if (notifier->IsValid()) {
      notifier_ = notifier;
      break;
    }
  }
  return true;
}

void CommandValidationCondition::Localize(const ILanguageDataProvider* provider) {
  if (notifier_.Get() != nullptr) notifier_->Localize(provider);
}

bool CommandValidationCondition::Check(IConsoleCommandExecutionContext& context,
                                       SharedPtr<CommandValidationNotifier>& notifier) {
  std::string value = context.GetParameterValue(GetObjectName());
  if (value.find('#') != std::string::npos) {
    // "key=text#more": the text after the first "=" is compared; without "=" there is none.
    const std::size_t equals = value.find('=');
    const std::size_t next = equals == std::string::npos ? equals : value.find('=', equals + 1);
    value = equals == std::string::npos ? std::string() : value.substr(equals + 1, next - equals - 1);
  }
  if (value.empty() || GetFunction() != Function::kEqual || GetParametersCount() == 0) return false;
  CommandExpressionContext expressionContext(context);
  if (EvaluateParameter(0, expressionContext) != value) return false;
  notifier = notifier_;
  return true;
}

bool CommandValidation::Load(const xml::XmlElement& element) {
  conditions_.clear();
  ForEachChildNamed(element, "if", true, [this](const xml::XmlElement& child) {
    SharedPtr<CommandValidationCondition> condition(new CommandValidationCondition());
    condition->Load(child);
    if (condition->IsValid()) conditions_.push_back(condition);
  });
  return true;
}

void CommandValidation::Localize(const ILanguageDataProvider* provider) {
  for (const auto& condition : conditions_) condition->Localize(provider);
}

bool CommandValidation::Check(IConsoleCommandExecutionContext& context,
                              SharedPtr<CommandValidationNotifier>& notifier) {
  for (const auto& condition : conditions_) {
    if (condition->Check(context, notifier)) return false;
  }
  return true;
}

bool CommandProgress::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  mode_ = element.GetAttributeInt("mode", 2);
  statusField_ = element.GetAttribute("progressStatusField", "");
  valueField_ = element.GetAttribute("progressValueField", "");
  if (mode_ == 1 && (statusField_.empty() || valueField_.empty())) mode_ = 2;
  return true;
}

bool CommandConfirmation::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  message_ = element.GetAttribute("message", "");
  localizedMessage_ = message_;
  return true;
}

void CommandConfirmation::Localize(const ILanguageDataProvider* provider) {
  if (provider != nullptr) localizedMessage_ = provider->GetText(message_);
}
