#include "console/wizards/validators/wizard_server_async_validator.h"

#include <algorithm>
#include <climits>

#include "console/controller/console_front_controller.h"
#include "console/controller/device_names.h"
#include "console/controller/task_delegate_async_command.h"
#include "console/controller/task_manager.h"
#include "console/controller/operations/operation_named_parameter.h"
#include "console/plugins/expressions/expression.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/validators/validator_texts.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/lumivane_facade_delegate.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

using SendOnChannel = Delegates::LVFacade::Types::LVDelegate_4<
    decltype(&LumivaneFacade::SendCommandOnChannel), std::string, unsigned>;

// The start command's task: its outcome and error text are those of its own reply, kept when
// it ran, because the status polls that follow parse into the same reply.
class StartTask : public SendOnChannel {
 public:
  using SendOnChannel::SendOnChannel;
  void Invoke() override {
    SendOnChannel::Invoke();
    succeeded_ = SendOnChannel::IsSucceeded();
    errorText_ = SendOnChannel::GetErrorText();
    sendFailed_ = GetResponseType() != 0;
  }
  bool IsSucceeded() override { return succeeded_; }
  std::string GetErrorText() override { return errorText_; }
  // The command never reached the server (or its answer never came back).
  bool HasSendFailed() const { return sendFailed_; }

 private:
  bool succeeded_ = false;
  bool sendFailed_ = false;
  std::string errorText_;
};

}  // namespace

bool WizardServerAsyncValidator::Load(const xml::XmlElement& element) {
  if (!WizardServerValidator::Load(element)) return false;
  const xml::XmlElement watcher = element.GetChild(GetWatcherElementName());
  if (watcher.IsValid()) {
    watchOperation_ = watcher.GetAttribute("operation", "");
    statusField_ = watcher.GetAttribute("statusField", "");
    completeValue_ = watcher.GetAttribute("statusFieldCompleteValue", "");
    errorValue_ = watcher.GetAttribute("statusFieldErrorValue", "");
    progressField_ = watcher.GetAttribute("progressField", "");
    descriptionKey_ = watcher.GetAttribute("description", "");
    const int64_t milliseconds =
        int64_t{watcher.GetAttributeInt("refreshTimeOut", kDefaultRefreshSeconds)} * 1000;
    // A time-out of 0 (or less) would poll the server without a pause.
    refreshTimeoutMs_ = static_cast<int32_t>(std::clamp<int64_t>(milliseconds, kShortestPollMs, INT32_MAX));
  }
  return true;
}

bool WizardServerAsyncValidator::BuildStartCommand(WizardExecutionContext& context, const HostID& server,
                                                   unsigned channel, std::string& command,
                                                   std::string& message, std::string& details) const {
  const SharedPtr<WizardServerOperation>& operation = GetOperation();
  LVCommandBuilder builder(operation->GetCommandName());
  if (!GetCommandModuleId().empty()) builder.SetModuleId(GetCommandModuleId());
  builder.AddParam("pluginname", GetPluginName());
  const auto& parameters = operation->GetParameters();
  for (int i = 0; i < parameters.GetCount(); ++i) {
    const SharedPtr<OperationNamedParameter>& parameter = parameters.GetValueAt(i);
    const std::string& name = parameter->GetName();
    const std::string source = parameter->GetValueFrom().empty() ? name : parameter->GetValueFrom();
    if (!context.IsGenericParameterActual(source)) continue;
    std::string value = parameter->GetConstantText();
    if (value.empty() && parameter->GetExpression().Get() != nullptr) {
      value = parameter->GetExpression()->Evaluate(&context);
    }
    if (value.empty()) value = context.GetParameterValue(source);
    if (value.empty() && EqualsIgnoringCase(name, "DeviceName")) {
      value = MakeUniqueDeviceName(server, GetPluginName(), channel);
      if (value.empty()) {
        message = ErrorMessageText(&context);
        details = ConsoleText("IDS_ERR_MSG_DEVICE_NAME_GENERATE_FAILED");
        return false;
      }
    }
    builder.AddParam(name, value);
  }
  command = builder.GetXml();
  return true;
}

bool WizardServerAsyncValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                          std::string& message, std::string& details) {
  LumivaneFacade::SocketServiceHandleHolder holder;
  message.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr || GetOperation().Get() == nullptr) return true;
  HostID server;
  unsigned channel = 0;
  CLVResponse login;
  if (!ReachServer(*context, holder, server, channel, login)) {
    message = ErrorMessageText(context);
    return false;
  }
  std::string startCommand;
  if (!BuildStartCommand(*context, server, channel, startCommand, message, details)) return false;

  SharedPtr<CLVResponse> reply(new CLVResponse());
  reply->SetResultKey(GetOperation()->GetStatusField());
  reply->SetAcceptedStatus("Creating");
  // The session owns both tasks; the pointers read their outcomes while it lives.
  auto* start = new StartTask(&LumivaneFacade::SendCommandOnChannel, server, startCommand, channel, reply);
  const SharedPtr<Delegates::DelegateBase> startTask(start);
  LVCommandBuilder watch(watchOperation_);
  watch.AddParam("pluginname", GetPluginName());
  const ILanguageDataProvider* language = context->GetLanguageDataProvider();
  const std::string caption =
      descriptionKey_.empty() || language == nullptr ? descriptionKey_ : language->GetText(descriptionKey_);
  auto* watcher = new Delegates::LVFacade::TaskDelegateAsyncCommand(
      server, reply, caption, watch.GetXml(), refreshTimeoutMs_, statusField_, completeValue_,
      errorValue_, progressField_, static_cast<int32_t>(channel));
  const SharedPtr<Delegates::DelegateBase> watchTask(watcher);

  TaskManager& manager = GetTaskManager();
  const SharedPtr<TaskManagerSession> session = manager.CreateSession();
  session->AddTask(startTask);
  session->AddTask(watchTask);
  session->SetShowProgress(IsShowWaitDialog());
  const bool ran = manager.RunSession(session, !progressField_.empty());
  // A start that never reached the server loses it as a poll does: the loss is told first (it
  // closes the wizard), then what the check could not do.
  if (start->HasSendFailed() || watcher->HasSendFailed()) {
    if (ConsoleFrontController* controller = GetFrontController()) {
      controller->OnHostLoseConnection(server, true, channel);
    }
  }
  if (!ran) {
    message = ErrorMessageText(context);
    details = start->GetErrorText();
    return false;
  }
  if (start->IsSucceeded() && watcher->IsSucceeded()) return true;
  message = ErrorMessageText(context);
  details = start->IsSucceeded() ? watcher->GetErrorText() : start->GetErrorText();
  return false;
}
