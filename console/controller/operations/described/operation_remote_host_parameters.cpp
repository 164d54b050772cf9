#include "console/controller/operations/described/operation_remote_host_parameters.h"

#include "console/controller/host_login_data.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/model/server_authentication.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/element.h"

namespace {

struct NamedField {
  const char* name;
  std::string OperationRemoteHostParameters::*field;
};

using Host = OperationRemoteHostParameters;
constexpr NamedField kFields[] = {
    {"hostName", &Host::hostName},         {"port", &Host::port},
    {"authenticationType", &Host::authenticationType},
    {"userName", &Host::userName},         {"password", &Host::password},
    {"chapName", &Host::chapName},         {"chapSecret", &Host::chapSecret},
    {"peerName", &Host::peerName},         {"peerSecret", &Host::peerSecret},
    {"mutualCHAP", &Host::mutualCHAP},     {"secureChannel", &Host::secureChannel},
    {"domain", &Host::domain},
};

bool IsYes(const std::string& text) { return ParseBool(text, false); }

}  // namespace

bool OperationRemoteHostParameters::Load(const xml::XmlElement& host) {
  if (!host.IsValid()) return false;
  for (const NamedField& item : kFields) {
    const std::string source = host.GetChildAttribute(item.name, "valueFrom");
    this->*item.field = source.empty() ? item.name : source;
  }
  return true;
}

HostID OperationRemoteHostParameters::GetHost(const IConsoleExecutionContext& parameters) const {
  return HostID(parameters.GetParameterValue(hostName), parameters.GetParameterValue(port));
}

int OperationRemoteHostParameters::GetAuthenticationType(
    const IConsoleExecutionContext& parameters) const {
  return StrToInt(parameters.GetParameterValue(authenticationType), 0);
}

bool OperationRemoteHostParameters::UsesChap(const IConsoleExecutionContext& parameters) const {
  const int type = GetAuthenticationType(parameters);
  return type == kChap || type == kMutualChap;
}

HostLoginData OperationRemoteHostParameters::GetLoginData(const IConsoleExecutionContext& parameters) const {
  HostLoginData login;
  if (UsesChap(parameters)) {
    login.useChap = true;
    login.name = parameters.GetParameterValue(chapName);
    login.secret = parameters.GetParameterValue(chapSecret);
    if (IsYes(parameters.GetParameterValue(mutualCHAP))) {
      login.peerName = parameters.GetParameterValue(peerName);
      login.peerSecret = parameters.GetParameterValue(peerSecret);
      login.secureChannel = IsYes(parameters.GetParameterValue(secureChannel));
    }
  } else {
    login.name = parameters.GetParameterValue(userName);
    login.secret = parameters.GetParameterValue(password);
  }
  return login;
}

SharedPtr<ServerAuthentication> OperationRemoteHostParameters::GetAuthentication(
    const IConsoleExecutionContext& parameters) const {
  const int type = GetAuthenticationType(parameters);
  bool mutual = false;
  bool secure = false;
  if (UsesChap(parameters)) {
    mutual = IsYes(parameters.GetParameterValue(mutualCHAP));
    if (mutual) secure = IsYes(parameters.GetParameterValue(secureChannel));
  }
  SharedPtr<ServerAuthentication> authentication(new ServerAuthentication());
  authentication->Set(type, secure, false, parameters.GetParameterValue(chapName),
                      parameters.GetParameterValue(chapSecret), parameters.GetParameterValue(peerName),
                      parameters.GetParameterValue(peerSecret));
  return authentication;
}

bool ConnectToRemoteHost(const HostID& server, const IConsoleExecutionContext& parameters,
                         const OperationRemoteHostParameters& host, CLVResponse& response,
                         unsigned& channel) {
  // The channel is usable when it opened and the server greeted it with the OK status.
  if (LumivaneFacade::OpenChannel(server, &response, &channel) != 0 || !response.IsOK()) {
    return false;
  }
  return LogInToRemoteHost(server, parameters, host, response, channel);
}

bool LogInToRemoteHost(const HostID& server, const IConsoleExecutionContext& parameters,
                       const OperationRemoteHostParameters& host, CLVResponse& response,
                       unsigned channel) {
  const int type = host.GetAuthenticationType(parameters);
  int login;
  if (host.UsesChap(parameters)) {
    const bool mutual = IsYes(parameters.GetParameterValue(host.mutualCHAP));
    const bool secure = mutual && IsYes(parameters.GetParameterValue(host.secureChannel));
    login = LumivaneFacade::LoginChap(
        server, &response, parameters.GetParameterValue(host.chapName),
        parameters.GetParameterValue(host.chapSecret),
        mutual ? parameters.GetParameterValue(host.peerName) : std::string(),
        mutual ? parameters.GetParameterValue(host.peerSecret) : std::string(), secure, channel);
  } else if (type == OperationRemoteHostParameters::kBasic) {
    login = LumivaneFacade::Login(server, &response, parameters.GetParameterValue(host.userName),
                                  parameters.GetParameterValue(host.password), channel);
  } else {
    login = LumivaneFacade::Login(server, &response, "", "", channel);
  }
  return login == 0 && response.IsOK();
}
