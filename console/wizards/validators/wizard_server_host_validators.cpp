#include "console/wizards/validators/wizard_server_host_validators.h"

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/host_login_data.h"
#include "console/controller/operations/operation_named_parameter.h"
#include "console/model/permission.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/log_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_work_runner.h"
#include "console/wizards/validators/validator_texts.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/network/name_resolution.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"
#include "platform/os/error.h"
#include "platform/os/remote_host.h"

namespace {

std::string ExpressionValue(const SharedPtr<Expression>& expression, IWizardExecutionContext* context) {
  return expression.Get() != nullptr ? expression->Evaluate(context) : std::string();
}

// The platform's text of "access denied", without its trailing "(...)" part.
std::string AccessDeniedText() {
  std::string text = os::ErrorText(os::kErrorAccessDenied);
  const std::size_t open = text.rfind('(');
  if (open != std::string::npos) text.erase(open);
  return text;
}

}  // namespace

bool WizardServerPartnerHostValidator::Load(const xml::XmlElement& element) {
  if (!WizardServerValidator::Load(element)) return false;
  portParameter_ = element.GetAttribute("param1", "");
  return true;
}

bool WizardServerPartnerHostValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                                std::string& message, std::string& details) {
  message.clear();
  details.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || GetValidateParamName().empty()) return true;
  const std::string partner = context->GetParameterValue(GetValidateParamName());
  const std::string resolved = ResolveHostAddress(partner);
  const HostID server = context->GetHostID();
  CLVResponse reply;
  if (LumivaneFacade::GetNetworkInterfacesWithMask(server, &reply, 0) != 0 || !reply.IsSucceeded()) {
    // Kept so: a server that cannot list its interfaces does not hold the wizard up.
    GetLogManager().LogInfo("WizardServerPartnerHostValidator::Validate>>no interfaces of %s; the partner host passes",
                            server.GetValueText().c_str());
    return true;
  }
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(reply.GetXmlText())) return true;
  const xml::XmlNodeList interfaces = document.GetRoot().GetChildren("NetworkInterface");
  for (int i = 0; i < interfaces.GetCount(); ++i) {
    const std::string address = interfaces.GetItem(i).GetChildText("address", "");
    if (partner == address || EqualsIgnoringCase(partner, server.GetHostName()) ||
        (!resolved.empty() && EqualsIgnoringCase(resolved, address))) {
      message = ErrorMessageText(context);
      return false;
    }
  }
  return true;
}

bool WizardServerNetworkPathRWValidator::Load(const xml::XmlElement& element) {
  if (!WizardServerValidator::Load(element)) return false;
  shouldRW_ = element.GetAttributeBool("shouldRW", true);
  return true;
}

bool WizardServerHBInterfaceValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  first_.Reset(new Expression(element.GetAttribute("param1", "")));
  second_.Reset(new Expression(element.GetAttribute("param2", "")));
  return true;
}

bool WizardServerHBInterfaceValidator::Validate(IWizardPage*, IWizardExecutionServices* services,
                                                std::string& message, std::string&) {
  if (GetValidateParamName().empty()) return true;
  IWizardExecutionContext* context = ContextOf(services);
  const std::string value = context != nullptr ? context->GetParameterValue(GetValidateParamName()) : "";
  if (value.empty() == ExpressionValue(first_, context).empty()) return true;
  message = ErrorMessageText(context);
  return false;
}

bool WizardServerConnectivityValidator::Load(const xml::XmlElement& element) {
  if (!WizardPageValidator::Load(element)) return false;
  authFailedKey_ = element.GetAttribute("errorMessageAuthFailed", "");
  shouldExist_ = element.GetAttributeBool("shouldExist", true);
  useWmi_ = element.GetAttributeBool("useWMICheck", false);
  const xml::XmlElement host = element.GetChild("host");
  if (host.IsValid()) host_.Load(host);
  if (extended_) statusParameter_ = element.GetAttribute("serverConnectivityStatus", "");
  return true;
}

void WizardServerConnectivityValidator::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) return;
  WizardPageValidator::Localize(provider);
  if (!authFailedKey_.empty()) authFailedText_ = provider->GetText(authFailedKey_);
}

bool WizardServerConnectivityValidator::CheckRemoteAdministration(IWizardExecutionContext& context,
                                                                  ui::Window* sheet, std::string& message) {
  std::string user = context.GetParameterValue(host_.userName);
  std::string domain = context.GetParameterValue(host_.domain);
  if (domain.empty()) {
    if (const std::size_t at = user.find('@'); at != std::string::npos) {
      domain = user.substr(at + 1);
      user.erase(at);
    } else if (const std::size_t slash = user.find('\\'); slash != std::string::npos) {
      domain = user.substr(0, slash);
      user.erase(0, slash + 1);
    }
  }
  const std::string host = context.GetParameterValue(host_.hostName);
  const std::string password = context.GetParameterValue(host_.password);
  // The test may wait on the network: behind the wait dialog, which serves the window meanwhile.
  os::RemoteHostTest test;
  const bool ran = RunWizardWork([&] { test = os::TestRemoteAdministration(host, user, password, domain); }, sheet);
  // A run that could not take place refuses nothing.
  if (!ran || test.succeeded) return true;
  GetLogManager().LogError(0, "WizardServerConnectivityValidator::Validate>>%s", test.text.c_str());
  message = test.status == os::RemoteHostTest::kLogonFailure  ? authFailedText_
            : test.status == os::RemoteHostTest::kAccessDenied ? AccessDeniedText()
                                                               : ErrorMessageText(&context);
  return false;
}

bool WizardServerConnectivityValidator::Validate(IWizardPage*, IWizardExecutionServices* services,
                                                 std::string& message, std::string& details) {
  message.clear();
  IWizardExecutionContext* context = ContextOf(services);
  if (context == nullptr) return true;
  if (useWmi_) return CheckRemoteAdministration(*context, services != nullptr ? services->GetSheet() : nullptr, message);
  const int type = host_.GetAuthenticationType(*context);
  HostLoginData login = host_.GetLoginData(*context);
  // Only the basic types carry a user name and password; any other logs in with empty ones.
  if (!login.useChap && type != OperationRemoteHostParameters::kBasic && type != 4) login = HostLoginData();
  ConsoleFrontController* controller = GetFrontController();
  int failure = 1;
  // The server's own words go with the box, so that a refused login says what it refused.
  std::string reason;
  if (controller != nullptr && controller->TestHostConnection(host_.GetHost(*context), login, failure, &reason)) {
    return true;
  }
  constexpr int kLoginRefused = 2;
  if (failure == kLoginRefused) {
    if (extended_) {
      context->SetParameterValue(statusParameter_, kLoginRefusedStatus);
      return true;
    }
    message = authFailedText_;
    details = reason;
    return false;
  }
  message = ErrorMessageText(context);
  details = reason;
  return false;
}

bool WizardServerAuthenticationValidator::Load(const xml::XmlElement& element) {
  if (!WizardServerValidator::Load(element)) return false;
  const xml::XmlElement filter = element.GetChild("filter");
  if (filter.IsValid()) {
    includeServer_ = filter.GetAttributeBool("includeServerCHAP", false);
    includeTarget_ = filter.GetAttributeBool("includeTargetCHAP", false);
    selectedTargetName_ = filter.GetAttribute("selectTargetCHAPName", "");
  }
  return true;
}

bool WizardServerAuthenticationValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                                   std::string& message, std::string&) {
  message.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || IsRequestEmpty()) return true;
  // The parameter is read on every run: the chosen name once took the parameter's name's place,
  // so a target chosen again after going back was never read.
  if (const std::string selected = context->GetParameterValue(selectedTargetName_); !selected.empty()) {
    chosenTarget_ = selected;
  }
  const std::string& target = chosenTarget_.empty() ? selectedTargetName_ : chosenTarget_;
  LumivaneFacade::SocketServiceHandleHolder holder;
  HostID server;
  unsigned channel = 0;
  CLVResponse reply;
  if (!ReachServer(*context, holder, server, channel, reply)) {
    message = ErrorMessageText(context);
    return false;
  }
  reply.Reset();
  if (LumivaneFacade::GetListPermissions(server, &reply, channel) != 0 || !reply.IsOK()) {
    message = ErrorMessageText(context);
    return false;
  }
  xml::XmlDocument document;
  document.Create();
  xml::XmlElement chosen;
  xml::XmlElement last;
  std::vector<xml::XmlElement> serverPermissions;
  if (document.LoadXml(reply.GetXmlText())) {
    const xml::XmlElement response = document.GetChild("response");
    const xml::XmlNodeList items = response.IsValid() ? response.GetChildren(Permission::GetXmlElementName()) : xml::XmlNodeList();
    for (int i = 0; i < items.GetCount(); ++i) {
      const xml::XmlElement item = items.GetItem(i);
      last = item;
      const SharedPtr<Permission> permission = Permission::FromXml(item);
      if (permission.Get() == nullptr || !permission->IsValid()) continue;
      if (!permission->GetTargetName().empty()) {
        if (includeTarget_ && (target.empty() || EqualsIgnoringCase(target, permission->GetTargetName()))) {
          chosen = item;
          break;
        }
      } else if (includeServer_ && !includeTarget_) {
        chosen = item;
        break;
      } else {
        serverPermissions.push_back(item);
      }
    }
  }
  if (includeTarget_ && !chosen.IsValid() && !serverPermissions.empty()) chosen = serverPermissions.front();
  const SharedPtr<ServerOperation::ResultParameters> results =
      GetOperation().Get() != nullptr ? GetOperation()->GetContextParameters()
                                      : SharedPtr<ServerOperation::ResultParameters>();
  for (int i = 0; results.Get() != nullptr && i < results->GetCount(); ++i) {
    const SharedPtr<OperationNamedParameter>& parameter = results->GetValueAt(i);
    const std::string fallback = parameter->GetConstantText();
    context->SetParameterValue(parameter->GetName(), fallback);
    const std::string source = parameter->GetValueFrom().empty() ? parameter->GetName() : parameter->GetValueFrom();
    const std::size_t colon = source.find(':');
    if (colon != std::string::npos && colon > 0) {
      if (EqualsIgnoringCase(source.substr(0, colon), "Permission") && chosen.IsValid()) {
        context->SetParameterValue(parameter->GetName(), chosen.GetChildText(source.substr(colon + 1), fallback));
      }
    } else if (last.IsValid()) {
      context->SetParameterValue(parameter->GetName(), last.GetChildText(source, fallback));
    }
  }
  return true;
}
