/*
 * Proposes a target name from the typed alias and the server's address or host name, and checks it
 * before it goes into the wizard's context. Attaching the page picks the server part, and
 * RefreshControls replaces it where there is no connection; OnAliasChanged joins it with the alias
 * while the name is not typed by hand. ValidateControls checks the texts and then the targets of
 * the connection or of a standalone server. GetNextStep does not repeat those checks, so it relies
 * on ValidateControls having passed; it adds the device check for a server without a connection
 * and then stores the result.
 */
#include "console/wizards/coded/target/wizard_page_select_target_name.h"

#include "console/plugins/loader/plugins_manager.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/model/connection.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/model/mirrored_device.h"
#include "console/model/device.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/network_interface.h"
#include "console/controller/console_front_controller.h"
#include "foundation/delegates/plugin_info.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "console/plugins/expressions/description_reading.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "foundation/network/iqn_names.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/window/messages.h"

namespace {

using namespace target_wizard_id;

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Blank text has to leave here, because substr throws when it is given npos as its start.
  // Otherwise both ends are inclusive: "  ab " has first 2 and last 3, so 3 - 2 + 1 = 2 characters
  // are kept.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Plug-in kinds whose devices the page treats apart: mirrored devices always allow several
// connections, a tape redirector names its own alias.
constexpr int32_t kMirroredKind = 11121;
constexpr int32_t kMirroredKindToo = 11124;
constexpr int32_t kTapeKind = 4100;
// The question's Cancel.
constexpr int kCancelButton = 30;

// The kind number of a loaded plug-in; 0 for none.
int32_t PluginKind(const IPlugin* plugin) {
  PluginsManager& plugins = GetPluginsManager();
  for (int i = 0; plugin != nullptr && i < plugins.GetPluginCount(); ++i) {
    // The module id sits in the manager's info at the same index, so the plug-in is found by
    // comparing pointers. One that the manager does not list ends the loop and gives 0, like a
    // null pointer.
    if (plugins.GetPlugin(i) == plugin) return plugins.GetPluginInfo(i)->GetModuleId();
  }
  return 0;
}

// The named children of the reply's "response" element; none when the body does not parse.
template <typename Visit>
bool ForEachResponseChild(const CLVResponse& reply, const char* name, Visit visit) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(reply.GetXmlText())) return false;
  // The "response" element may be the root itself or a direct child of the root; anything nested
  // deeper is not found.
  const xml::XmlElement response = document.GetRoot().GetName() == "response"
                                       ? document.GetRoot()
                                       : document.GetRoot().GetChild("response");
  if (!response.IsValid()) return false;
  ForEachChildNamed(response, name, false, visit);
  // True says that there was a response element to walk, not that visit was called: a reply
  // without a child of that name gives true as well.
  return true;
}

}  // namespace

WizardPageSelectTargetName::WizardPageSelectTargetName() : WizardPageTemplate(target_wizard_template::kTargetName) {}

// Null while no controller is attached, so the result is tested before use.
WizardExecutionContext* WizardPageSelectTargetName::Context() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

void WizardPageSelectTargetName::AttachToWizard(IWizardExecutionController* controller, const std::string& title,
                                                const std::string& headerTitle, const std::string& headerSubtitle) {
  // The base class goes first: the controller is handed to nothing else here, and Context() below
  // gets it back through GetExecutionController().
  WizardPageTemplate::AttachToWizard(controller, title, headerTitle, headerSubtitle);
  WizardExecutionContext* context = Context();
  const SharedPtr<Connection> connection = context != nullptr ? context->GetConnection() : SharedPtr<Connection>();
  // Without a connection the server part stays as it is for now; RefreshControls takes it from the
  // context's host identity.
  if (connection.Get() == nullptr) return;
  const SharedPtr<LumivaneServerNetworkInterfaces> interfaces = connection->GetNetworkInterfaces();
  const HostID& server = connection->GetHostID();
  const std::string address = server.GetIPAddressText();
  if (interfaces.Get() == nullptr || interfaces->GetInterfaceCount() == 0) {
    // The server's interfaces are not read yet: it is named as the console reaches it, never by
    // nothing, by its name where the address would not tell it from another server.
    const bool nameServes = (address == "0.0.0.0" || address == "127.0.0.1") && !server.GetHostName().empty();
    serverPart_ = nameServes ? LowerCaseAscii(server.GetHostName()) : address;
    return;
  }
  for (int i = 0; i < interfaces->GetInterfaceCount(); ++i) {
    const std::string interfaceAddress = interfaces->GetInterface(i)->GetText();
    // The comparison ignores case, and the interface's own spelling is the one kept for the name.
    if (EqualsIgnoringCase(interfaceAddress, address)) {
      serverPart_ = interfaceAddress;
      // Names made of the loopback address would be the same on every server: its name serves.
      if (address == "127.0.0.1" && IsValidIqn(MakeIqn("", serverPart_))) serverPart_ = LowerCaseAscii(server.GetHostName());
    } else if (EqualsIgnoringCase(address, "0.0.0.0")) {
      serverPart_ = LowerCaseAscii(server.GetHostName());
    }
  }
}

bool WizardPageSelectTargetName::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return true;
  if (ui::Window* alias = GetDlgItem(kAlias)) alias->Enable(true);
  // The name starts locked because the page makes it from the alias; OnCommand unlocks it when the
  // manual box is ticked.
  if (ui::Window* name = GetDlgItem(kName)) name->Enable(false);
  auto* clustered = dynamic_cast<ui::CheckBox*>(GetDlgItem(kClustered));
  if (clustered != nullptr) {
    clustered->SetCheck(0);
    clustered->Show(true);
  }
  WizardExecutionContext* context = Context();
  const int32_t kind = PluginKind(context != nullptr ? context->GetPlugin() : nullptr);
  if ((kind == kMirroredKind || kind == kMirroredKindToo) && clustered != nullptr) {
    // The box is ticked as well as hidden: GetNextStep reads its state even when it cannot be
    // seen, and so writes "clustered" as "yes" for these kinds.
    clustered->SetCheck(1);
    clustered->Show(false);
  } else if (kind == kTapeKind) {
    // The context cannot be null here. PluginKind gives a number other than 0 only for a plug-in
    // that was found, and that plug-in came from the context.
    if (ui::Window* alias = GetDlgItem(kAlias)) alias->SetText(context->GetParameterValue("QuillmereTargetAlias"));
    OnAliasChanged();
  }
  return true;
}

// The captions come from the localization manager, so the provider passed in is left unnamed. A
// control that the template lacks is skipped.
void WizardPageSelectTargetName::Localize(const ILanguageDataProvider*) {
  const std::pair<int, const char*> captions[] = {{kManualName, "IDS_WIZARD_SELECT_TARGET_NAME"},
                                                  {kAliasCaption, "IDS_WIZARD_SELECT_TARGET_ALIAS"},
                                                  {kClustered, "IDS_WIZARD_SELECT_TARGET_CLUSTER"}};
  for (const auto& [id, key] : captions) {
    if (ui::Window* item = GetDlgItem(id)) item->SetText(GetLocalizationManager().GetText(key));
  }
}

std::string WizardPageSelectTargetName::ItemText(int id) const {
  ui::Window* item = GetDlgItem(id);
  // A missing control reads as empty text, which ValidateControls then refuses like a field left
  // blank.
  return item != nullptr ? item->GetText() : std::string();
}

bool WizardPageSelectTargetName::IsManualName() const {
  auto* manual = dynamic_cast<ui::CheckBox*>(GetDlgItem(kManualName));
  // Without the check box the page behaves as in automatic mode and goes on making the name
  // itself.
  return manual != nullptr && manual->GetCheck() != 0;
}

void WizardPageSelectTargetName::OnAliasChanged() {
  // In manual mode the name belongs to the user, and later edits of the alias must not overwrite
  // it.
  if (IsManualName()) return;
  const std::string alias = Trimmed(ItemText(kAlias));
  // A blank alias clears the name instead of making an IQN from the server part alone. The alias
  // is trimmed for the name here, while the edit field keeps its blanks until ValidateControls, so
  // that typing is not disturbed.
  if (ui::Window* name = GetDlgItem(kName)) name->SetText(alias.empty() ? std::string() : MakeIqn(alias, serverPart_));
}

bool WizardPageSelectTargetName::OnCommand(int id, int code, ui::Window* control) {
  if (id == kAlias && code == ui::cmd::kEditChange) {
    OnAliasChanged();
    return true;
  }
  if (id == kManualName && code == ui::cmd::kButtonClicked) {
    // Ticking the box unlocks the name with the made text still in it, since OnAliasChanged then
    // returns at once. Unticking locks it again, and OnAliasChanged replaces what was typed with
    // the name made from the alias.
    if (ui::Window* name = GetDlgItem(kName)) name->Enable(IsManualName());
    OnAliasChanged();
    return true;
  }
  if (id == kClustered && code == ui::cmd::kButtonClicked) {
    auto* clustered = dynamic_cast<ui::CheckBox*>(GetDlgItem(kClustered));
    if (WizardExecutionContext* context = Context(); context != nullptr && clustered != nullptr) {
      // Stored at the click, so the context follows the box before Next; GetNextStep writes the
      // same parameter again from the final state.
      context->SetParameterValue("clustered", clustered->GetCheck() != 0 ? "yes" : "no");
    }
    return true;
  }
  return WizardPageTemplate::OnCommand(id, code, control);
}

void WizardPageSelectTargetName::RefreshControls() {
  WizardExecutionContext* context = Context();
  // Without a connection the server is known only by the identity the wizard was given.
  if (context != nullptr && context->GetConnection().Get() == nullptr && !context->GetHostID().IsEmpty()) {
    // This has to come before OnAliasChanged below, which builds the name from the server part.
    serverPart_ = context->GetHostID().GetIPAddressText();
  }
  if (context != nullptr && IsManualName()) {
    // A name typed by hand cannot be rebuilt from the alias, so it is taken back from the
    // parameter that GetNextStep stored.
    if (ui::Window* name = GetDlgItem(kName)) name->SetText(context->GetParameterValue("TargetName"));
  } else {
    OnAliasChanged();
  }
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageSelectTargetName::Refuse(const std::string& text) {
  GetNotificationManager().ShowError("", text, nullptr);
  // The text is shown once above and also travels in the failure; kStay keeps the wizard on this
  // page.
  return WizardStepResult::Failure(text, "", WizardStepResult::kStay);
}

WizardStepResult WizardPageSelectTargetName::ValidateControls() {
  const std::string alias = Trimmed(ItemText(kAlias));
  // The field is rewritten only when trimming changed something: " disk1 " becomes "disk1".
  // GetNextStep reads the field without trimming, so it depends on this having been done.
  if (ui::Window* aliasEdit = GetDlgItem(kAlias); aliasEdit != nullptr && aliasEdit->GetText() != alias) {
    aliasEdit->SetText(alias);
    OnAliasChanged();
  }
  LocalizationManager& texts = GetLocalizationManager();
  if (alias.empty()) return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_ALIAS_IS_EMPTY"));
  if (!IsValidIqnText(alias)) return Refuse(texts.FormatText("IDS_MSG_ERR_ALIAS_IS_INCORECT", alias));
  // Read only now, because the correction of the alias above may have rebuilt the name.
  const std::string name = ItemText(kName);
  if (name.empty()) return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_NAME_IS_EMPTY"));
  if (!IsValidIqn(name)) return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_HAS_INVALID_FORMAT"));
  WizardExecutionContext* context = Context();
  const SharedPtr<Connection> connection = context != nullptr ? context->GetConnection() : SharedPtr<Connection>();
  // A name unknown to the connection, or no connection at all, skips the rules for existing
  // targets and leaves only the standalone check.
  if (connection.Get() == nullptr || !connection->HasTarget(name)) return CheckStandaloneServer(name);
  if (!allowExisting_) {
    return Refuse(texts.FormatText("IDS_WIZARD_SELECT_TARGET_ERROR_TARGET_NAME_ALREADY_USED", name));
  }
  const SharedPtr<Target> target = connection->FindTarget(name);
  // Tested before the question, so that the user is not asked to confirm a target that would be
  // refused anyway. The lookup may give null even after HasTarget said yes, hence the test here
  // and at the device count.
  if (target.Get() != nullptr && HoldsMirroredDevice(*target)) {
    return Refuse(GetLocalizationManager().GetText("IDS_WIZARD_SELECT_TARGET_ERROR_CANT_ADD_TO_HA_TARGET"));
  }
  const std::string question = texts.FormatText("IDS_WIZARD_SELECT_TARGET_WARNING_TARGET_NAME_ALREADY_USED", name);
  // Cancel alone stops here, and without an error box, since the user has just read the question;
  // another answer goes on to the device limit.
  if (GetNotificationManager().AskContinueCancel("", question, "", nullptr) == kCancelButton) {
    return WizardStepResult::Failure(question, "", WizardStepResult::kStay);
  }
  // A target with 255 devices still takes one more; at 256 it is full.
  if (target.Get() != nullptr && target->GetDeviceCount() >= kMaxTargetLuns) {
    return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_CONTAINS_LIMIT_LUN"));
  }
  return CheckStandaloneServer(name);
}

WizardStepResult WizardPageSelectTargetName::CheckStandaloneServer(const std::string& name) {
  WizardExecutionContext* context = Context();
  // A missing parameter, or a value other than exactly "yes", passes without a request to the
  // server.
  if (context == nullptr || context->GetParameterValue("RunWizardStandalone") != "yes") {
    return WizardStepResult::Success();
  }
  // The server is built from the wizard's parameters, not from the context's own host identity,
  // which CheckServerDevices uses.
  const HostID server(context->GetParameterValue("hostName"), context->GetParameterValue("port"));
  CLVResponse reply;
  if (LumivaneFacade::GetListTargets(server, &reply, 0) != 0) {
    // A result other than 0 is handled as a lost host: the front controller is told first, and the
    // failure is returned without Refuse, so this method opens no error box for it.
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    return WizardStepResult::Failure(GetLocalizationManager().GetText("IDS_MSG_ERR_STORAGE_SERVER_LOSE_CONNECTION"), "",
                                     WizardStepResult::kStay);
  }
  bool taken = false;
  if (reply.IsOK()) {
    ForEachResponseChild(reply, "Target", [&](const xml::XmlElement& element) {
      const SharedPtr<Target> target = CreateTargetFromXml(element);
      if (target.Get() != nullptr && target->GetName() == name) taken = true;
    });
  }
  if (taken) {
    return Refuse(GetLocalizationManager().FormatText("IDS_WIZARD_SELECT_TARGET_ERROR_TARGET_NAME_ALREADY_USED", name));
  }
  return WizardStepResult::Success();
}

WizardStepResult WizardPageSelectTargetName::CheckServerDevices(const std::string& name) {
  WizardExecutionContext* context = Context();
  // With a connection, ValidateControls has already looked the name up among its targets, so the
  // device list is requested only without one.
  if (context == nullptr || context->GetConnection().Get() != nullptr) return WizardStepResult::Success();
  LocalizationManager& texts = GetLocalizationManager();
  CLVResponse reply;
  if (LumivaneFacade::GetListDevice(context->GetHostID(), &reply, 0) != 0 || !reply.IsOK()) {
    // The check did not run: that is no answer about the name.
    const std::string text = texts.GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED");
    GetNotificationManager().ShowErrorEx("", text, reply.GetDescription(), false, nullptr);
    return WizardStepResult::Failure(text, reply.GetDescription(), WizardStepResult::kStay);
  }
  bool exists = false;
  ForEachResponseChild(reply, "Device", [&](const xml::XmlElement& element) {
    const SharedPtr<Device> device = CreateDeviceFromXml(element, nullptr);
    // Devices without a type or without a target name do not count. A device that names
    // "IQN.X:DISK" does clash with "iqn.x:disk".
    if (device.Get() != nullptr && device->HasDeviceType() && !device->GetTargetName().empty() &&
        EqualsIgnoringCase(device->GetTargetName(), name)) {
      exists = true;
    }
  });
  if (!exists) return WizardStepResult::Success();
  const std::string text = texts.GetText("IDS_ERR_MSG_HOST_TARGET_ALREADY_EXISTS");
  GetNotificationManager().ShowError(texts.GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED"), text, nullptr);
  return WizardStepResult::Failure(text, "", WizardStepResult::kStay);
}

WizardStepResult WizardPageSelectTargetName::GetNextStep() {
  WizardExecutionContext* context = Context();
  if (context == nullptr) return WizardStepResult::Success();
  const std::string name = ItemText(kName);
  const std::string alias = ItemText(kAlias);
  // The check comes before the first write, so a refused name leaves the context's parameters as
  // they were.
  if (const WizardStepResult checked = CheckServerDevices(name); !checked.succeeded) return checked;
  auto* clustered = dynamic_cast<ui::CheckBox*>(GetDlgItem(kClustered));
  context->SetParameterValue("TargetName", name);
  context->SetParameterValue("TargetAlias", alias);
  // A template without the check box gives "no".
  context->SetParameterValue("clustered", clustered != nullptr && clustered->GetCheck() != 0 ? "yes" : "no");
  return WizardStepResult::Success();
}
