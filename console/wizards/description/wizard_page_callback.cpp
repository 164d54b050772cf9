#include "console/wizards/description/wizard_page_callback.h"

#include "console/backup/console/wizard_callbacks.h"
#include "console/plugins/expressions/expression.h"
#include "console/plugins/loader/plugin.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

CallbackErrorAction ParseCallbackErrorAction(const std::string& text) {
  if (text == "DeniedNextStepAndShowMsg") return CallbackErrorAction::kDeniedNextStepAndShowMsg;
  if (text == "DeniedNextStep") return CallbackErrorAction::kDeniedNextStep;
  if (text == "CloseWizard") return CallbackErrorAction::kCloseWizard;
  return CallbackErrorAction::kShowErrorPage;
}

WizardPageCallback::WizardPageCallback()
    : shouldRun_(new Expression("")), parameter_(new Expression("")) {}
WizardPageCallback::~WizardPageCallback() = default;

bool WizardPageCallback::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  name_ = element.GetAttribute("name", "");
  errorMessageKey_ = element.GetAttribute("errorMessage", "");
  errorAction_ = ParseCallbackErrorAction(element.GetAttribute("errorAction", ""));
  shouldRun_ = SharedPtr<IExpression>(new Expression(element.GetAttribute("shouldRun", "")));
  parameter_ = SharedPtr<IExpression>(new Expression(element.GetAttribute("param1", "")));
  return true;
}

void WizardPageCallback::Localize(const ILanguageDataProvider* provider) {
  if (provider != nullptr && !errorMessageKey_.empty()) {
    errorMessageText_ = provider->GetText(errorMessageKey_);
  }
}

bool WizardPageCallback::ShouldRun(WizardExecutionContext* context) const {
  const std::string value = shouldRun_->Evaluate(context);
  return value.empty() || EqualsIgnoringCase(value, "yes") || EqualsIgnoringCase(value, "true");
}

void WizardPageCallback::Run(WizardExecutionContext* context, bool& succeeded,
                             std::string& message, std::string& details, bool& reported) {
  if (!ShouldRun(context)) {
    succeeded = true;
    return;
  }
  message = errorMessageText_;
  IPlugin* plugin = context != nullptr ? context->GetPlugin() : nullptr;
  if (plugin == nullptr) return;
  PluginInfo info;
  plugin->GetInfo(&info);
  if (info.GetModuleId() != kBackupProductPlugin) return;
  const std::string value = parameter_->Evaluate(context);
  RunWizardCallback(context, name_, value, succeeded, details, reported);
}
