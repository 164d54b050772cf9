/*
 * Checks that a server has a default storage pool folder it can list, and otherwise lets the user
 * pick one. Validate reads the option and lists the folder; when it fails with plainError_ still
 * false, HasMessageBox answers true and ShowMessageBox can ask through AskForPoolPath. Both store
 * the folder in the same context parameter and then set allowContinue_. Each gets its own channel
 * from Reach, because the holder that keeps a channel lives for one call. The second validator
 * here tests that a described host accepts a login.
 */
#include "console/wizards/validators/wizard_storage_pool_validator.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/validators/validator_texts.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/element.h"

namespace {

// Codes AskWithButtons returns for the first and second caption passed to it; what a button means
// depends on the question asked.
constexpr int kFirstButton = 30;
constexpr int kSecondButton = 31;
constexpr int kOptionWaitSeconds = 150;
constexpr int kNotLoggedInCode = 104;

void LoseConnection(const HostID& server, unsigned channel) {
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->OnHostLoseConnection(server, true, channel);
  }
}

// An empty result, also given without a front controller, makes AskForPoolPath ask again.
std::string Browse(const HostID& server, unsigned channel) {
  ConsoleFrontController* controller = GetFrontController();
  return controller != nullptr ? controller->BrowseServerImage(server, channel) : std::string();
}

}  // namespace

bool WizardStoragePoolValidator::Load(const xml::XmlElement& element) {
  if (!WizardServerValidator::Load(element)) return false;
  resultParameter_ = element.GetAttribute("keepResultInParam", "");
  defaultValue_ = element.GetAttribute("defaultValue", "");
  // Without a "host" child host_ is not created, and Reach takes a null host_ as the sign to use
  // the context's "HostID" on channel 0.
  const xml::XmlElement host = element.GetChild("host");
  if (host.IsValid()) {
    host_.Reset(new OperationRemoteHostParameters());
    host_->Load(host);
  }
  return true;
}

bool WizardStoragePoolValidator::Reach(WizardExecutionContext& context,
                                       LumivaneFacade::SocketServiceHandleHolder& holder,
                                       HostID& server, unsigned& channel) {
  channel = 0;
  if (host_.Get() == nullptr) {
    server = HostIdFromText(context.GetParameterValue("HostID"));
    return true;
  }
  server = host_->GetHost(context);
  CLVResponse reply;
  const bool loggedIn = ConnectAndLogin(server, context, *host_, reply, channel);
  // Set runs whatever the login gave, because ConnectAndLogin writes the channel even on failure
  // and it must still be logged off.
  holder.Set(server, channel);
  return loggedIn;
}

bool WizardStoragePoolValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                          std::string& message, std::string& details) {
  // Both flags describe the latest check, so they are reset on entry; allowContinue_ turns true
  // again once a folder is listed here or chosen in ShowMessageBox.
  plainError_ = false;
  allowContinue_ = false;
  WizardExecutionContext* context = ContextFor(page, services);
  if (context == nullptr) return true;
  LumivaneFacade::SocketServiceHandleHolder holder;
  HostID server;
  unsigned channel = 0;
  if (!Reach(*context, holder, server, channel)) {
    message = ConsoleText("IDS_ERR_MSG_HOST_AUTH_INCORRECT_PASSWORD_OR_USER_NAME");
    details.clear();
    plainError_ = true;
    return false;
  }
  LVCommandBuilder command("getSrvOptionsParam");
  command.AddParam("paramName", "DefaultStoragePoolPath");
  CLVResponse option;
  option.SetResultKey("Value");
  CWaitForCompletion2 wait(kOptionWaitSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server,
                           &option, command.GetXml(), ConsoleText("IDS_PLEASE_WAIT"), "", true, channel);
  wait.DoModal();
  // GetResult tells whether the command got through at all, and option.IsOK() below whether the
  // server granted it; only the first kind of failure reports the connection as lost.
  if (wait.GetResult() != LumivaneFacade::kResponseOk) {
    LoseConnection(server, channel);
    message = ConsoleText("IDS_MSG_ERR_HOST_LOSE_CONNECTION");
    plainError_ = true;
    return false;
  }
  // A reply with kNotLoggedInCode is no plain error: it goes on to the path test, where an empty
  // value leads to the question.
  if (!option.IsOK() && option.GetCode() != kNotLoggedInCode) {
    message = option.GetDescription();
    plainError_ = true;
    return false;
  }
  std::string path = option.GetResultValue();
  if (path.empty()) return false;
  // "D:\Pool" becomes "D:\Pool\", while a path that already ends in a backslash is left alone; the
  // listing and the context parameter both get this form.
  if (path.back() != '\\') path.push_back('\\');
  CLVResponse listing;
  listing.SetResultKey("ListDir");
  if (LumivaneFacade::GetListDir(server, &listing, path, channel) != LumivaneFacade::kResponseOk) {
    LoseConnection(server, channel);
    message = ConsoleText("IDS_MSG_ERR_HOST_LOSE_CONNECTION");
    plainError_ = true;
    return false;
  }
  // The text is tested as well as the state, so an OK reply whose value contains "Failed" is a
  // failure too; plainError_ stays false, which leaves the question open to the user.
  if (!listing.IsOK() || listing.GetResultValue().find("Failed") != std::string::npos) return false;
  context->SetParameterValue(resultParameter_, path);
  allowContinue_ = true;
  return true;
}

void WizardStoragePoolValidator::ShowMessageBox(IWizardExecutionController* controller) {
  WizardExecutionContext* context = controller != nullptr ? controller->GetExecutionContext() : nullptr;
  if (context == nullptr) return;
  LumivaneFacade::SocketServiceHandleHolder holder;
  HostID server;
  unsigned channel = 0;
  // The channel Validate used ended with its holder, so the host is reached anew; a failed login
  // asks nothing and leaves allowContinue_ as it was.
  if (!Reach(*context, holder, server, channel)) return;
  CLVResponse detection;
  detection.SetResultKey("PathForDefaultStoragePool");
  if (LumivaneFacade::DetectDefaultStoragePoolPath(server, &detection, channel) !=
      LumivaneFacade::kResponseOk) {
    LoseConnection(server, channel);
    return;
  }
  std::string suggestion;
  // A refused detection does not end the dialogue: the suggestion stays empty and the user can
  // still browse.
  if (detection.IsOK()) {
    suggestion = detection.GetResultValue();
    // Searching back from position 0 tests for a prefix only. A suggestion without the root gets
    // it in front and loses its colons: "C:\Pool" becomes the root followed by "C\Pool".
    if (suggestion.rfind(kBrowserRoot, 0) != 0) {
      std::string browserForm(kBrowserRoot);
      for (const char c : suggestion) {
        if (c != ':') browserForm.push_back(c);
      }
      suggestion = browserForm;
    }
  }
  std::string chosen;
  if (AskForPoolPath(server, suggestion, chosen, channel)) {
    context->SetParameterValue(resultParameter_, chosen);
    allowContinue_ = true;
  }
}

bool WizardStoragePoolValidator::AskForPoolPath(const HostID& server, const std::string& defaultPath,
                                                std::string& chosen, unsigned channel) {
  const LocalizationManager& texts = GetLocalizationManager();
  const std::string yes = texts.GetText("IDS_MSG_SET_DEFAULT_STORAGE_POOL_PATH_BUTTON_YES");
  const std::string cancel = texts.GetText("IDS_MSG_SET_DEFAULT_STORAGE_POOL_PATH_BUTTON_CANCEL");
  // Another round comes only after the browser gave an empty path; accepting, choosing a path and
  // cancelling all return.
  for (;;) {
    bool browse = false;
    if (!defaultPath.empty()) {
      const int pressed = GetNotificationManager().AskWithButtons(
          "", texts.FormatText("IDS_WARNING_MSG_SET_DEFAULT_STORAGE_POOL_PATH", defaultPath), "", yes,
          texts.GetText("IDS_MSG_SET_DEFAULT_STORAGE_POOL_PATH_BUTTON_EDIT_PATH"), cancel, nullptr);
      if (pressed == kFirstButton) {
        SetServerDefault(server, defaultPath);
        chosen = defaultPath;
        return true;
      }
      browse = pressed == kSecondButton;
    } else {
      // With no suggestion to accept, the first button opens the browser here, whereas in the
      // question above it takes the suggestion.
      const int pressed = GetNotificationManager().AskWithButtons(
          "", texts.GetText("IDS_MSG_CONFIGURE_STORAGE_POOL_PATH"), "", yes, cancel, "", nullptr);
      browse = pressed == kFirstButton;
    }
    // Cancel, and a question closed without a button, choose nothing: an empty path is no
    // storage pool.
    if (!browse) return false;
    const std::string path = Browse(server, channel);
    if (!path.empty()) {
      SetServerDefault(server, path);
      chosen = path;
      return true;
    }
  }
}

void WizardStoragePoolValidator::SetServerDefault(const HostID& server, const std::string& path) {
  ConsoleFrontController* controller = GetFrontController();
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (controller == nullptr || connection.Get() == nullptr) {
    GetLogManager().LogError(0, "WizardStoragePoolValidator::SetServerDefault>>no connection of %s to set its storage pool path",
                             server.GetValueText().c_str());
    return;
  }
  controller->SetDefaultStoragePoolPath(*connection, path);
}

bool WizardServerHAAutoConfValidator::Validate(IWizardPage* page, IWizardExecutionServices* services,
                                               std::string& message, std::string& details) {
  message.clear();
  details.clear();
  WizardExecutionContext* context = ContextFor(page, services);
  // An empty parameter name or a missing context passes before any host is contacted.
  if (GetValidateParamName().empty() || context == nullptr) return true;
  const SharedPtr<OperationRemoteHostParameters> host = DescribedHost();
  if (host.Get() == nullptr) return true;
  LumivaneFacade::SocketServiceHandleHolder holder;
  const HostID server = host->GetHost(*context);
  CLVResponse reply;
  unsigned channel = 0;
  const bool loggedIn = ConnectAndLogin(server, *context, *host, reply, channel);
  holder.Set(server, channel);
  // Channel 0 is the main connection, so a login that left the channel at 0 does not count as one
  // on a channel of its own.
  if (loggedIn && channel != 0) return true;
  // The expression's text takes precedence; the plain error message is used only when that text is
  // empty.
  message = ErrorExpressionText(context);
  if (message.empty()) message = ErrorMessageText(context);
  return false;
}
