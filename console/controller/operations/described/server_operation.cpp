#include "console/controller/operations/described/server_operation.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/device_names.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/plugins/expressions/expression.h"
#include "console/controller/operations/operation_named_parameter.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/controller/wait_dialogs/wait_dialog_realtime.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/logs/dialog_realtime.h"
#include "control_client/logs/wait_for_complete.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr int kUnsupportedCommandCode = 101;

void Report(IConsoleOperationResult* result, int code, const std::string& message = {}) {
  if (result == nullptr) return;
  result->SetResultCode(code);
  if (!message.empty()) result->SetMessage(message);
}

std::string Text(const std::string& key) { return GetLocalizationManager().GetText(key); }

// The "param" children of `parent` with a name, in document order.
template <class Add>
void ReadParams(const xml::XmlElement& parent, Add add) {
  const xml::XmlNodeList params = parent.GetChildren("param");
  for (int i = 0; i < params.GetCount(); ++i) {
    SharedPtr<OperationNamedParameter> parameter(new OperationNamedParameter());
    if (parameter->Load(params.GetItem(i))) add(parameter);
  }
}

}  // namespace

HostID HostIdFromText(const std::string& text) {
  const std::string trimmed = TrimWhiteSpace(text);
  const std::size_t colon = trimmed.rfind(':');
  if (colon == std::string::npos) return HostID(trimmed, "");
  const std::string port = TrimWhiteSpace(trimmed.substr(colon + 1));
  std::string server = TrimWhiteSpace(trimmed.substr(0, colon));
  // " name ( address ) : port": the address between the parentheses, the name before them.
  const std::size_t open = server.find('(');
  const std::size_t close = server.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    const std::string name = TrimWhiteSpace(server.substr(0, open));
    const std::string address = TrimWhiteSpace(server.substr(open + 1, close - open - 1));
    return HostID(name, address, port);
  }
  return HostID(server, port);
}

ServerOperation::~ServerOperation() = default;

bool ServerOperation::Load(const xml::XmlElement& element) {
  if (!element.IsValid() || element.GetAttribute("operation", "").empty()) return false;
  ReadParts(element);
  return Operation::Load(element);
}

void ServerOperation::ReadParts(const xml::XmlElement& element) {
  statusField_ = element.GetAttribute("statusField", "");
  completeValue_ = element.GetAttribute("statusFieldCompleteValue", "");
  statusTextField_ = element.GetAttribute("statusTextField", "");
  pluginName_ = element.GetAttribute("pluginName", "");
  moduleId_ = element.GetAttribute("commandForModuleID", "");
  const xml::XmlElement host = element.GetChild("host");
  if (host.IsValid()) {
    host_.Reset(new OperationRemoteHostParameters());
    host_->Load(host);
  }
  const xml::XmlElement params = element.GetChild("params");
  if (params.IsValid()) ReadParams(params, [this](const auto& p) { AddParameter(p); });
  const xml::XmlElement contextParams = element.GetChild("result/contextParams");
  if (contextParams.IsValid()) {
    resultParameters_.Reset(new ResultParameters());
    ReadParams(contextParams, [this](const auto& p) { resultParameters_->SetValue(p->GetName(), p); });
  }
}

void ServerOperation::Execute(IWizardExecutionContext& context, IConsoleOperationResult* result,
                              bool interactive) {
  const SharedPtr<OperationRemoteHostParameters> host = host_;
  HostID server;
  CLVResponse response;
  LumivaneFacade::SocketServiceHandleHolder holder;
  unsigned channel = 0;
  if (host.Get() != nullptr) {
    server = host->GetHost(context);
    const bool loggedIn = ConnectToRemoteHost(server, context, *host, response, channel);
    // A channel that opened is closed when the operation ends, even when the login failed.
    holder.Set(server, channel);
    if (!loggedIn) {
      Report(result, kLoginFailed);
      return;
    }
  } else {
    server = HostIdFromText(context.GetParameterValue("HostID"));
  }

  LVCommandBuilder command(GetCommandName());
  if (!moduleId_.empty()) command.SetModuleId(moduleId_);
  command.AddParam("pluginname", pluginName_);
  const Parameters& parameters = GetParameters();
  for (int i = 0; i < parameters.GetCount(); ++i) {
    const SharedPtr<OperationNamedParameter>& parameter = parameters.GetValueAt(i);
    const std::string& name = parameter->GetName();
    if (name.empty()) continue;
    const std::string source = parameter->GetValueFrom().empty() ? name : parameter->GetValueFrom();
    if (!context.IsGenericParameterActual(source) && !parameter->IsAlwaysActual()) continue;
    std::string value = parameter->GetConstantText();
    if (value.empty() && parameter->GetExpression().Get() != nullptr) {
      value = parameter->GetExpression()->Evaluate(&context);
    }
    if (value.empty()) value = context.GetParameterValue(source);
    if (value.empty() && EqualsIgnoringCase(name, "DeviceName")) {
      value = MakeUniqueDeviceName(server, pluginName_, channel);
      if (value.empty()) {
        Report(result, kFailed, Text("IDS_ERR_MSG_DEVICE_NAME_GENERATE_FAILED"));
        return;
      }
      context.SetParameterValue("DeviceName", value);
    }
    command.AddParam(name, value);
  }

  bool sendFailed;
  if (interactive) {
    CWaitForCompletion2 dialog(kDialogSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server,
                               &response, command.GetXml(), GetLocalizedDescription(), "", false,
                               channel);
    dialog.DoModal();
    sendFailed = dialog.GetResult() == LumivaneFacade::kResponseFailed;
  } else {
    sendFailed = LumivaneFacade::SendCommandRaw(server, &response, command.GetXml(), kReplyTimeout,
                                                channel) == LumivaneFacade::kResponseFailed;
  }
  if (sendFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(server, 1, channel);
    }
    Report(result, kConnectionFailed, "\nConnection Error");
    return;
  }
  if (!response.IsOK()) {
    Report(result, kFailed,
           response.GetCode() == kUnsupportedCommandCode
               ? Text("IDS_ERR_MSG_SERVICE_DOESNT_SUPPORT_COMMAND")
               : response.GetDescription());
    return;
  }

  // Without a status field the reply's fields decide: a device plug-in answers a request it
  // could not carry out under a 200 status, its field reading "Failed: ...".
  const std::string status =
      statusField_.empty() ? response.GetFailedFieldValue() : response.GetParam(statusField_);
  const std::string statusText = response.GetParam(statusTextField_);
  const std::string operationId = response.GetParam("OperationId");
  bool completed;
  if (!status.empty() && !completeValue_.empty()) {
    completed = EqualsIgnoringCase(status, completeValue_) && operationId.empty();
  } else {
    completed = operationId.empty() && (status.empty() || status.find("Completed") != std::string::npos);
  }
  if (completed) FillContextParameters(&context, &response);

  if (operationId.empty()) {
    if (completed) {
      Report(result, kDone);
    } else if (!statusText.empty()) {
      Report(result, kFailed, statusText);
    } else {
      Report(result, kFailed, statusTextField_.empty() ? status : std::string());
    }
    return;
  }
  WaitForServerOperation(server, operationId, channel, context, result, interactive);
}

void ServerOperation::WaitForServerOperation(const HostID& server, const std::string& operationId,
                                             unsigned channel, IWizardExecutionContext& context,
                                             IConsoleOperationResult* result, bool interactive) {
  int state;
  int exceptionNumber;
  CLVResponse lastReply;
  if (interactive) {
    CWaitDialogRealtime dialog(nullptr, server, pluginName_, operationId, moduleId_, channel);
    dialog.DoModal();
    state = dialog.GetState();
    exceptionNumber = dialog.GetExceptionNumber();
    lastReply = dialog.GetResponse();
  } else {
    CLVWaitForComplete wait(server, pluginName_, operationId, moduleId_, nullptr, channel);
    wait.Start(false);
    state = wait.GetState();
    exceptionNumber = wait.GetExceptionNumber();
    lastReply = wait.GetReply();
  }
  switch (state) {
    case kWaitCompleted:
      FillContextParameters(&context, &lastReply);
      Report(result, kDone);
      break;
    case kWaitCancelled:
      Report(result, kCancelled, Text("IDS_MSG_OPERATION_CANCELED"));
      break;
    case kWaitFailed:
      Report(result, kConnectionFailed);
      break;
    default:
      Report(result, kFailed,
             exceptionNumber != 0
                 ? GetLocalizationManager().FormatText("IDS_MSG_ERR_MESSAGE_ERROR_CODE", exceptionNumber)
                 : std::string());
      break;
  }
}

void ServerOperation::FillContextParameters(IWizardExecutionContext* context, CLVResponse* reply) {
  if (context == nullptr || reply == nullptr || resultParameters_.Get() == nullptr) return;
  for (int i = 0; i < resultParameters_->GetCount(); ++i) {
    const SharedPtr<OperationNamedParameter>& parameter = resultParameters_->GetValueAt(i);
    if (parameter->GetExpression().Get() != nullptr) {
      context->SetParameterValue(parameter->GetName(), parameter->GetExpression()->Evaluate(context));
    } else {
      const std::string source =
          parameter->GetValueFrom().empty() ? parameter->GetName() : parameter->GetValueFrom();
      context->SetParameterValue(parameter->GetName(), reply->GetParam(source));
    }
  }
}
