/*
 * Lets the user name a storage server, connects to it and prepares a free target name for the
 * steps that follow. GetNextStep drives the work in a fixed order: log in if needed,
 * CheckInitiatorDriver, ChooseFreeTargetName, ask for free memory, then write the context. A
 * failed check goes through Fail, which keeps the page and can log off again. The parameter
 * needDisconnect records whether this page made the connection; RefreshControlsOnReturn reads it
 * to undo the login when the user comes back.
 */
#include "console/wizards/coded/target/wizard_page_select_host.h"

#include <algorithm>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/controller/wait_dialogs/wait_login_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "foundation/network/response_text.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"

namespace {

// Reply code that separates a refused login from a server that could not be reached; GetNextStep
// picks the message by it.
constexpr int kRefusedLoginCode = 104;
// Limit in seconds given to the wait for the driver check.
constexpr int kDriverCheckSeconds = 150;
// The credentials group's height for the basic login, in pixels.
constexpr int kCredentialsHeight = 80;
// The controls of logins the page does not offer.
constexpr int kUnofferedControls[] = {33757, 3403, 3404, 1091, 1093, 3405};

std::string Translated(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

WizardPageSelectHost::WizardPageSelectHost() : WizardPageTemplate(target_wizard_template::kSelectHost) {}

WizardExecutionContext* WizardPageSelectHost::Context() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

// A missing control reads as empty text, so a dialog without the host field fails ValidateControls
// instead of crashing.
std::string WizardPageSelectHost::ItemText(int id) const {
  ui::Window* item = GetDlgItem(id);
  return item != nullptr ? item->GetText() : std::string();
}

// The result is the index in the list, compared with kBasic. Without the list the page behaves as
// for the basic login.
int WizardPageSelectHost::Method() const {
  auto* methods = dynamic_cast<ui::ComboBox*>(GetDlgItem(kMethod));
  return methods != nullptr ? methods->GetCurSel() : kBasic;
}

bool WizardPageSelectHost::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return false;
  if (auto* methods = dynamic_cast<ui::ComboBox*>(GetDlgItem(kMethod))) {
    // The order of these two calls has to match kAnonymous = 0 and kBasic = 1, because Method
    // returns the position and not the text.
    methods->AddString(Translated("IDS_WIZARD_ADD_DD_TO_HOST_AUTH_ANONYMUS"));
    methods->AddString(Translated("IDS_WIZARD_ADD_DD_TO_HOST_AUTH_BASIC"));
    methods->SetCurSel(kBasic);
  }
  // Default port, which the user can overwrite.
  if (ui::Window* port = GetDlgItem(kPort)) port->SetText("3261");
  for (const int id : kUnofferedControls) {
    if (ui::Window* item = GetDlgItem(id)) item->Show(false);
  }
  return true;
}

// The provider is not used, which is why OnAuthenticationChanged can pass null.
void WizardPageSelectHost::Localize(const ILanguageDataProvider*) {
  const std::pair<int, const char*> captions[] = {
      {kHostLabel, "IDS_WIZARD_ADD_DD_TO_HOST_HOST_NAME"},
      {kPortLabel, "IDS_WIZARD_ADD_DD_TO_HOST_PORT_NUMBER_CAPTION"},
      {kMethodLabel, "IDS_WIZARD_ADD_DD_TO_HOST_AUTH_TYPE_LABEL"},
      {kUserLabel, "IDS_WIZARD_ADD_DD_TO_HOST_BASIC_AUTH_USER_NAME_LABEL"},
      {kPasswordLabel, "IDS_WIZARD_ADD_DD_TO_HOST_BASIC_AUTH_USER_PASSWORD_LABEL"}};
  for (const auto& [id, key] : captions) {
    if (ui::Window* item = GetDlgItem(id)) item->SetText(Translated(key));
  }
}

bool WizardPageSelectHost::OnCommand(int id, int code, ui::Window* control) {
  if (id == kMethod && code == ui::cmd::kComboSelChange) {
    OnAuthenticationChanged();
    return true;
  }
  return WizardPageTemplate::OnCommand(id, code, control);
}

// Shows or hides the user name, the password, their labels and the frame together. For the
// anonymous login nothing else is left to do.
void WizardPageSelectHost::OnAuthenticationChanged() {
  const bool basic = Method() == kBasic;
  for (const int id : {kUser, kPassword, kUserLabel, kPasswordLabel, kCredentials}) {
    if (ui::Window* item = GetDlgItem(id)) item->Show(basic);
  }
  if (!basic) return;
  Localize(nullptr);
  if (ui::Window* frame = GetDlgItem(kCredentials)) {
    ui::Rect rect = frame->GetRect();
    // The top edge stays and the bottom is derived from it: a top of 100 gives a bottom of 180.
    // Repeated switching therefore does not change the height further.
    rect.bottom = rect.top + kCredentialsHeight;
    frame->Move(rect);
  }
}

// Just the host is required here; the port and the login data go to the server as typed.
WizardStepResult WizardPageSelectHost::ValidateControls() {
  if (!ItemText(kHost).empty()) return WizardStepResult::Success();
  const std::string text = Translated("IDS_ERR_MSG_HOST_NOT_SPECIFIED");
  GetNotificationManager().ShowError("", text, nullptr);
  return WizardStepResult::Failure(text, "", WizardStepResult::kStay);
}

// An empty text shows no message, which CheckInitiatorDriver relies on after a lost connection.
// The caller decides about the logoff, so that a connection which was there before the page is
// left open.
WizardStepResult WizardPageSelectHost::Fail(const HostID& server, bool disconnect, const std::string& text) {
  if (!text.empty()) GetNotificationManager().ShowError(Translated("IDS_MSG_ERR_HOST_CONNECTION_FAILED"), text, nullptr);
  if (disconnect) {
    CLVResponse reply;
    LumivaneFacade::Logoff(server, &reply);
  }
  return WizardStepResult::Failure(text, "", WizardStepResult::kStay);
}

WizardStepResult WizardPageSelectHost::GetNextStep() {
  WizardExecutionContext* context = Context();
  // Without a context there is nowhere to put the results, so the step succeeds without contacting
  // the server.
  if (context == nullptr) return WizardStepResult::Success();
  const int method = Method();
  const std::string host = ItemText(kHost);
  const std::string port = ItemText(kPort);
  // For the anonymous login, text left in the hidden fields is ignored and both values stay empty.
  const std::string user = method == kBasic ? ItemText(kUser) : std::string();
  const std::string password = method == kBasic ? ItemText(kPassword) : std::string();
  const HostID server(host, port);

  // The flag has two uses: it first decides whether to log in, and afterwards tells that the
  // connection is this page's own and must be closed on failure or return.
  bool needDisconnect = true;
  if (const SharedPtr<Connection> saved = GetConnectionsStorage().FindConnection(server); saved.Get() != nullptr) {
    // A saved connection is reused in state 0; another state means a new login. For a server that
    // is not saved, the facade must both hold the connection and report it as connected.
    needDisconnect = saved->GetState() != 0;
  } else {
    needDisconnect = !(LumivaneFacade::HasConnection(server) && LumivaneFacade::IsConnected(server));
  }
  if (needDisconnect) {
    CLVResponse reply;
    WaitLoginDialog login(WaitLoginDialog::kConsoleTimeoutSeconds, this, server, &reply, user, password);
    login.DoModal();
    if (login.GetResult() != 0) {
      // After a refused login the server did answer, so Fail also logs off; for other login
      // failures there is no logoff.
      const bool refused = reply.GetCode() == kRefusedLoginCode;
      const std::string text =
          refused ? Translated("IDS_MSG_ERR_HOST_WRONG_LOGIN_DATA")
                  : GetLocalizationManager().FormatText("IDS_MSG_ERR_HOST_LUMI_VANE_SERVICE_NOT_FOUND",
                                                        server.GetValueText());
      return Fail(server, refused, text);
    }
  }
  std::string message;
  // From here on needDisconnect is passed to Fail, so a login made a moment ago is taken back and
  // an older connection survives.
  if (!CheckInitiatorDriver(server, message)) return Fail(server, needDisconnect, message);
  std::string targetName;
  std::string alias;
  if (!ChooseFreeTargetName(server, targetName, alias, message)) return Fail(server, needDisconnect, message);
  std::string freeMemory;
  // Free memory is extra information: if the request fails, the parameter is written empty and the
  // step goes on.
  if (CLVResponse reply; LumivaneFacade::GetServerInformation(server, &reply, 0) == 0 && reply.IsOK()) {
    freeMemory = GetResponseChildText(reply.GetXmlText(), "RAMAvailable");
  }
  // The parameters are written after the checks have passed, so a failed attempt leaves the
  // context as it was.
  context->SetParameterValue("AvailableRAMSize", freeMemory);
  context->SetParameterValue("hostName", host);
  context->SetParameterValue("port", port);
  context->SetParameterValue("TargetName", targetName);
  context->SetParameterValue("TargetAlias", alias);
  context->SetParameterValue("clustered", "no");
  context->SetParameterValue("userName", user);
  // The password goes through the separate setter for secret values, unlike the other parameters.
  context->SetSecretParameterValue("password", password);
  context->SetParameterValue("authenticationType", method == kBasic ? "1" : "0");
  context->SetParameterValue("mutualCHAP", "0");
  context->SetParameterValue("secureChannel", "0");
  // Stored as text and read back with ParseBool in RefreshControlsOnReturn.
  context->SetParameterValue("needDisconnect", needDisconnect ? "true" : "false");
  return WizardStepResult::Success();
}

// Sends one command behind a wait dialog and judges the reply. The message is cleared first, so
// text from an earlier call cannot be shown by mistake.
bool WizardPageSelectHost::CheckInitiatorDriver(const HostID& server, std::string& message) {
  message.clear();
  CLVResponse reply;
  CWaitForCompletion2 wait(kDriverCheckSeconds, this, &LumivaneFacade::SendCommandRaw, server, &reply,
                           LVCommandBuilder("checkIsDravolinDriverInstalled").GetXml(),
                           Translated("IDS_ADD_HOST_DIALOG_WAIT_TEXT"), "", true, 0);
  wait.DoModal();
  if (wait.GetResult() != 0) {
    // The front controller is told of the lost connection, and the message stays empty so that
    // Fail adds no second error.
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    return false;
  }
  // Three conditions must hold: the reply is OK, the parameter is "Yes" in upper or lower case,
  // and OperationId is empty. A "yes" that comes with an OperationId still counts as not
  // installed.
  const bool installed = reply.IsOK() && EqualsIgnoringCase(reply.GetParam("IsDravolinDriverInstalled"), "Yes") &&
                         reply.GetParam("OperationId").empty();
  if (!installed) {
    message = GetLocalizationManager().FormatText("IDS_ERR_MSG_MS_INITIATOR_IS_NOT_INSTALLED_ON_CURRENT_HOST",
                                                  server.GetValueText());
  }
  return installed;
}

bool WizardPageSelectHost::ChooseFreeTargetName(const HostID& server, std::string& name, std::string& alias,
                                                std::string& message) {
  CLVResponse reply;
  // A nonzero result means the request itself failed and is reported as a lost connection; an
  // error the server answered with is handled below, with the server's own description if there is
  // one.
  if (LumivaneFacade::GetListTargets(server, &reply, 0) != 0) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    message = Translated("IDS_MSG_ERR_STORAGE_SERVER_LOSE_CONNECTION");
    return false;
  }
  xml::XmlDocument document;
  document.Create();
  if (!reply.IsOK() || !document.LoadXml(reply.GetXmlText())) {
    message = reply.GetDescription().empty() ? Translated("IDS_MSG_ERR_STORAGE_SERVER_LOSE_CONNECTION")
                                             : reply.GetDescription();
    return false;
  }
  const xml::XmlElement root = document.GetRoot();
  // The response element can be the root itself or its child; both shapes are accepted.
  const xml::XmlElement response = root.GetName() == "response" ? root : root.GetChild("response");
  std::vector<std::string> taken;
  ForEachChildNamed(response, "Target", false, [&taken](const xml::XmlElement& element) {
    // Elements that do not yield a target are skipped, so they neither block a name nor add a
    // candidate.
    if (const SharedPtr<Target> target = CreateTargetFromXml(element); target.Get() != nullptr) {
      taken.push_back(target->GetName());
    }
  });
  // The address goes into the generated name, and the host name takes its place when there is no
  // address.
  const std::string base = server.GetIPAddress().IsEmpty() ? server.GetHostName() : server.GetIPAddressText();
  // One more candidate than the server has targets is always free.
  for (size_t n = 1; n <= taken.size() + 1; ++n) {
    alias = "target" + std::to_string(n);
    name = MakeIqn(alias, base);
    // The full generated names are compared, not the aliases. With the names for target1 and
    // target3 taken, n may run to 3, and the loop stops at 2 with the alias target2.
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) return true;
  }
  return false;
}

// Runs when the user comes back to the page. A missing parameter parses as false, so nothing is
// logged off unless GetNextStep has recorded a login of its own.
void WizardPageSelectHost::RefreshControlsOnReturn() {
  WizardExecutionContext* context = Context();
  if (context == nullptr || !ParseBool(context->GetParameterValue("needDisconnect"), false)) return;
  // The server is rebuilt from the context and not from the controls, so the logoff goes to the
  // server GetNextStep connected to.
  const HostID server(context->GetParameterValue("hostName"), context->GetParameterValue("port"));
  CLVResponse reply;
  LumivaneFacade::Logoff(server, &reply);
  // Cleared after the logoff, so that another return does not log off a second time.
  context->SetParameterValue("needDisconnect", "false");
}
