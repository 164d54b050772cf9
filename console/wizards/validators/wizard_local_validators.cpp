/*
 * Checks parameter values on the console's side: IP addresses, contained text, pairs of hosts,
 * file paths and whatever a plugin's callback tests. Load reads the attributes, keeping some as
 * expressions that Validate evaluates against the current context each time it runs. Validate
 * returns true for a pass; on a failure it returns false and usually fills in the message. Except
 * for the plugin callback, a validator without a parameter name passes.
 */
#include "console/wizards/validators/wizard_local_validators.h"

#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/plugins/expressions/expression.h"
#include "console/plugins/expressions/expression_parser.h"
#include "console/plugins/loader/plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/context/wizard_page.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/validators/file_name_symbols.h"
#include "foundation/network/address_text.h"
#include "foundation/network/name_resolution.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/values/wizard_condition.h"
#include "foundation/xml/element.h"
#include "platform/os/file.h"

namespace {

// A null expression, as before a successful Load, counts as empty text.
std::string ValueOf(const SharedPtr<Expression>& expression, IWizardExecutionContext* context) {
  return expression.Get() != nullptr ? expression->Evaluate(context) : std::string();
}

// The address a host text names: itself in the dotted form, else the last IPv4 address it
// resolves to; empty (logged) when the lookup fails.
std::string AddressOf(const std::string& host) {
  // Only the shape is tested here, so the result may still not be a valid address;
  // ResolveAndCompare applies the strict check to it.
  if (HasDottedQuadShape(host)) return host;
  int error = 0;
  std::string address = ResolveHostAddress(host, &error);
  if (address.empty()) {
    GetLogManager().LogError(0, "GetAddrInfoW failed with error: %d. pNodeName=%s", error, host.c_str());
  }
  return address;
}

}  // namespace

bool WizardPageIpAddressValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  // The base Load must come first because it supplies the parameter name. That text is itself used
  // as an expression here, whereas the validators below look the parameter up by name.
  address_.Reset(new Expression(GetValidateParamName()));
  return true;
}

bool WizardPageIpAddressValidator::Validate(IWizardPage*, IWizardExecutionServices* services,
                                            std::string& message, std::string&) {
  if (GetValidateParamName().empty()) return true;
  IWizardExecutionContext* context = ContextOf(services);
  if (IsIPv4AddressStrict(ValueOf(address_, context))) return true;
  message = FormatErrorMessage(context);
  return false;
}

bool WizardPageFindInValueValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  searched_.Reset(new Expression(element.GetAttribute("param", "")));
  return true;
}

bool WizardPageFindInValueValidator::Validate(IWizardPage*, IWizardExecutionServices* services,
                                              std::string& message, std::string&) {
  if (GetValidateParamName().empty()) return true;
  IWizardExecutionContext* context = ContextOf(services);
  const std::string value = context != nullptr ? context->GetParameterValue(GetValidateParamName()) : "";
  // The parameter's value is the text searched and "param" is what must occur in it: "b" passes
  // for the value "abc". An empty "param" is found at position 0, so it passes for any value.
  if (value.find(ValueOf(searched_, context)) != std::string::npos) return true;
  message = FormatErrorMessage(context);
  return false;
}

WizardPageCompareHostsValidator::WizardPageCompareHostsValidator()
    : function_(static_cast<int>(WizardConditionFunction::kEqual)) {}

bool WizardPageCompareHostsValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  function_ = ParseConditionOperator(element.GetAttribute("function", "Equal"));
  first_.Reset(new Expression(element.GetAttribute("param1", "")));
  second_.Reset(new Expression(element.GetAttribute("param2", "")));
  return true;
}

bool WizardPageCompareHostsValidator::Validate(IWizardPage*, IWizardExecutionServices* services,
                                               std::string& message, std::string&) {
  if (GetValidateParamName().empty()) return true;
  // Only Equal is compared; any other function passes without a lookup.
  if (function_ != static_cast<int>(WizardConditionFunction::kEqual)) return true;
  IWizardExecutionContext* context = ContextOf(services);
  const std::string value = context != nullptr ? context->GetParameterValue(GetValidateParamName()) : "";
  const std::string other = ValueOf(first_, context);
  // The validator passes when the hosts differ. Names that match apart from case fail at once,
  // with no name resolution; other names go on to be compared by address.
  if (!EqualsIgnoringCase(value, other) && ResolveAndCompare(value, other)) return true;
  message = FormatErrorMessage(context);
  return false;
}

bool WizardPageCompareHostsValidator::ResolveAndCompare(const std::string& first,
                                                        const std::string& second) {
  // True means "not shown to be the same host". An empty name, a failed lookup or an address that
  // is not strict IPv4 therefore lets the page pass.
  if (first.empty() || second.empty()) return true;
  std::string upper = first;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string firstAddress = AddressOf(upper);
  if (firstAddress.empty()) return true;
  if (!IsIPv4AddressStrict(firstAddress)) return true;
  const std::string secondAddress = AddressOf(second);
  if (secondAddress.empty() || !IsIPv4AddressStrict(secondAddress)) return true;
  return firstAddress != secondAddress;
}

bool WizardLocalFileValidator::Load(const xml::XmlElement& element) {
  // Reset before anything can fail, so a repeated Load does not keep the rule of the previous
  // element.
  rule_ = kNoRule;
  if (!WizardServerValidator::Load(element)) return false;
  const std::string shouldExist = element.GetAttribute("shouldExist", "");
  // A missing or empty attribute leaves kNoRule, so Validate then checks the file name but not
  // whether the file exists.
  if (!shouldExist.empty()) rule_ = ParseBool(shouldExist, true) ? kMustExist : kMustNotExist;
  return true;
}

bool WizardLocalFileValidator::CheckFileName(const std::string& path) {
  return CheckFileNameSymbols(path);
}

bool WizardLocalFileValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                        std::string& message, std::string& details) {
  // The caller's strings may hold earlier text; clearing them first keeps it out of the returns
  // below that set no message.
  message.clear();
  details.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || GetValidateParamName().empty()) return true;
  const std::string path = context->GetParameterValue(GetValidateParamName());
  // An empty path passes even under kMustExist; requiring a value is a separate check.
  if (path.empty()) return true;
  // The message is still empty at this return, so RunValidatorGroups handles it as a failure
  // without a message.
  if (!CheckFileName(path)) return false;
  os::FileInfo info;
  // Any error from the query counts as a missing file, not just an absent path.
  const bool exists = os::QueryFileInfo(path, &info) == os::kErrorSuccess;
  if (rule_ == kMustExist && !exists) {
    message = GetLocalizationManager().GetText("IDS_MSG_ERR_FILE_DOES_NOT_EXISTS");
    return false;
  }
  if (rule_ == kMustNotExist && exists) {
    message = GetLocalizationManager().GetText("IDS_MSG_ERR_FILE_ALREADY_EXISTS");
    return false;
  }
  return true;
}

bool WizardPluginCallBackValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  // The host element is optional; without it host_ is not set here and the plugin is handed
  // whatever the pointer holds, null after construction.
  const xml::XmlElement host = element.GetChild("host");
  if (host.IsValid()) {
    host_.Reset(new OperationRemoteHostParameters());
    host_->Load(host);
  }
  pluginName_ = element.GetAttribute("pluginName", "");
  commandName_ = element.GetAttribute("commandName", "");
  return true;
}

bool WizardPluginCallBackValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                             std::string& message, std::string&) {
  WizardExecutionContext* context = ContextFor(page, services);
  IPlugin* plugin = context != nullptr ? context->GetPlugin() : nullptr;
  // Without a command or a plugin nothing can be checked, and that is a failure here, not a pass.
  if (commandName_.empty() || plugin == nullptr) {
    message = pluginText_.empty() ? ErrorMessageText(context) : pluginText_;
    return false;
  }
  // The controller is reached through the page's generic extension; a null page or a page without
  // an extension gives the plugin a null controller.
  IWizardExecutionController* controller =
      page != nullptr && page->GetGenericExtension() != nullptr ? page->GetGenericExtension()->GetController()
                                                                : nullptr;
  std::string text;
  // Zero from the plugin means the check passed; any other value is a failure.
  if (plugin->RunCallbackValidator(commandName_, controller, host_.Get(), text) == 0) return true;
  // The plugin's last non-empty text is kept in the member and takes precedence over the
  // configured error message. If one run fails with "Busy" and the next fails with no text, "Busy"
  // is reported again.
  if (!text.empty()) pluginText_ = text;
  message = pluginText_.empty() ? ErrorMessageText(context) : pluginText_;
  return false;
}
