// The commands of a server's configuration page: its interfaces, iSNS servers, management
// interface, the console's own settings of the server, event rules, pop-up and advanced
// options and its modules. Each runs on the UI thread and waits there for the server. A command
// keeps the server it began with: its dialog's modal loop may let the page show another.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/dialogs/events/rule_dialogs/event_popup_option_dialog.h"
#include "console/dialogs/events/rule_dialogs/event_rule_descriptor_dialog.h"
#include "console/dialogs/server/authentication_parameters_dialog.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/interface_parameters_dialog.h"
#include "console/dialogs/server/isns_parameters_dialog.h"
#include "console/dialogs/server/network_interface_dialog.h"
#include "console/dialogs/server/server_options_dialog.h"
#include "console/model/connection.h"
#include "console/model/events/rules/server_event_rule_filter.h"
#include "console/model/network_interface.h"
#include "console/model/server_authentication.h"
#include "console/model/server_control_interface.h"
#include "console/model/server_network_interfaces.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/window/messages.h"

namespace {

std::string CommandText(const char* key) { return GetLocalizationManager().GetText(key); }

bool Yes(int answer) { return answer == ui::id::kYes; }

// The iSNS server as its question names it: name or address, ":", port.
std::string ServerText(const iSNSServerDescriptor& server) {
  return (server.GetName().empty() ? server.GetAddress().GetValueText() : server.GetName()) + ":" +
         server.GetPort().GetValueText();
}

}  // namespace

void HostConfigurationPage::ExecuteCommand(unsigned id) {
  switch (id) {
    case kModifyBinding: ModifyBinding(); break;
    case kModifyServerAuthentication: ModifyServerAuthentication(); break;
    case kAddInterface: AddInterface(); break;
    case kRemoveInterface: RemoveInterface(); break;
    case kModifyInterface: ModifyInterface(); break;
    case kEnableInterface: SwitchInterface(true); break;
    case kDisableInterface: SwitchInterface(false); break;
    case kAddISNSServer: AddISNSServer(); break;
    case kModifyISNSServer: ModifyISNSServer(); break;
    case kRemoveISNSServer: RemoveISNSServer(); break;
    case kModifyLocation: ModifyLocation(); break;
    case kModifyCredentials: ModifyCredentials(); break;
    case kToggleAutoConnect: ToggleAutoConnect(); break;
    case kModifyAdvanced: ModifyAdvanced(); break;
    case kScanStorages: ScanStorages(); break;
    case kMountVolume: MountVolume(true); break;
    case kUnmountVolume: MountVolume(false); break;
    case kCreateVolume: CreateVolume(); break;
    case kFormatVolume: FormatVolume(); break;
    case kAddEventRule: AddEventRule(); break;
    case kRemoveEventRule: RemoveEventRule(); break;
    case kModifyEventRule: ModifyEventRule(); break;
    case kModifyEventPopup: ModifyEventPopup(); break;
    case kSwitchToExperimental: SwitchModules(true); break;
    case kSwitchToRelease: SwitchModules(false); break;
    default: break;
  }
  RebuildHeaderActions();
}

void HostConfigurationPage::OnContextMenuCommand(int commandId) {
  switch (commandId) {
    case LumivaneNetworkListCtrl::kDisableCommand: ExecuteCommand(kDisableInterface); break;
    case LumivaneNetworkListCtrl::kEnableCommand: ExecuteCommand(kEnableInterface); break;
    case VSAStoragesListCtrl::kCreateVolumeCommand: CreateVolume(); break;
    case VSAStoragesListCtrl::kMountCommand: MountVolume(true); break;
    case VSAStoragesListCtrl::kUnmountCommand: MountVolume(false); break;
    case VSAStoragesListCtrl::kFormatCommand: FormatVolume(); break;
    case VSAStoragesListCtrl::kScanDiskCommand:
    case VSAStoragesListCtrl::kScanVolumeCommand: ScanStorages(); break;
    case ServerEventsConfigListCtrl::kAddRuleCommand: AddEventRule(); break;
    case ServerEventsConfigListCtrl::kModifyRuleCommand: ModifyEventRule(); break;
    case ServerEventsConfigListCtrl::kRemoveRuleCommand: RemoveEventRule(); break;
    default: break;
  }
}

bool HostConfigurationPage::ShownSelection(bool selected, const char* captionKey, const char* textKey) {
  if (!selected) GetNotificationManager().ShowError(CommandText(captionKey), CommandText(textKey), this);
  return selected;
}

void HostConfigurationPage::UpdateNetworkList() { networkList_.SetServerItem(item_); }

void HostConfigurationPage::UpdateISNSList() { isnsList_.Fill(Server()); }

void HostConfigurationPage::SendISNSServers(ConsoleFrontController& controller, const HostID& server,
                                            const SharedPtr<Connection::ISNSServers>& servers) {
  controller.SetISNSServers(server, servers);
  controller.RefreshISNSServers(server);
  UpdateISNSList();
}

// Network interfaces.

void HostConfigurationPage::AddInterface() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  const HostID server = Server();
  NetworkInterfaceDialog dialog(server, "IDS_DLG_EDIT_NETWORK_INTERFACE_ADD_TITLE", this);
  if (dialog.DoModal() != ui::id::kOk) return;
  // An interface added switched off goes into both lists: kept, and kept from listening.
  if (!dialog.IsInterfaceEnabled()) {
    controller->SetListenInterface(ConsoleFrontController::kDoNotListen, server, dialog.GetAddress(), dialog.GetPort());
  }
  controller->SetListenInterface(ConsoleFrontController::kListen, server, dialog.GetAddress(), dialog.GetPort());
  UpdateNetworkList();
}

// The list's own double-click dialog, after the missing selection's error.
void HostConfigurationPage::ModifyInterface() {
  if (FindConnection().Get() == nullptr) return;
  if (!ShownSelection(!networkList_.GetSelectedInterface()->IsEmpty(), "IDS_DLG_EDIT_NETWORK_INTERFACE_ERR_DLG_TITLE",
                      "IDS_DLG_EDIT_NETWORK_INTERFACE_ERR_MSG_NO_SELECTED_INTERFACE")) {
    return;
  }
  networkList_.OnLButtonDblClk();
}

void HostConfigurationPage::RemoveInterface() {
  const SharedPtr<Connection> connection = FindConnection();
  ConsoleFrontController* controller = GetFrontController();
  if (connection.Get() == nullptr || controller == nullptr) return;
  const HostID server = Server();
  const SharedPtr<LumivaneNetworkInterface> selected = networkList_.GetSelectedInterface();
  if (!ShownSelection(!selected->IsEmpty(), "IDS_DLG_EDIT_NETWORK_INTERFACE_ERR_DLG_TITLE",
                      "IDS_DLG_EDIT_NETWORK_INTERFACE_ERR_MSG_NO_SELECTED_INTERFACE")) {
    return;
  }
  const bool listed = connection->GetNetworkInterfaces()->HasListenPort(*selected);
  const std::string question = GetLocalizationManager().FormatText(
      listed ? "IDS_DLG_EDIT_NETWORK_INTERFACE_ASK_TO_REMOVE_INTERFACE"
             : "IDS_DLG_EDIT_NETWORK_INTERFACE_ASK_TO_REMOVE_AUTO_INTERFACE",
      selected->GetText());
  if (Yes(GetNotificationManager().AskYesNo(CommandText("IDS_DLG_EDIT_NETWORK_INTERFACE_DLG_TITLE"), question, this))) {
    controller->SetListenInterface(listed ? ConsoleFrontController::kStopListening : ConsoleFrontController::kDoNotListen,
                                   server, selected->GetAddress(), selected->GetPort());
  }
  UpdateNetworkList();
}

void HostConfigurationPage::SwitchInterface(bool enable) {
  ConsoleFrontController* controller = GetFrontController();
  const SharedPtr<LumivaneNetworkInterface> selected = networkList_.GetSelectedInterface();
  if (controller != nullptr && item_.Get() != nullptr && !selected->IsEmpty()) {
    controller->SetListenInterface(enable ? ConsoleFrontController::kStopExcluding : ConsoleFrontController::kDoNotListen,
                                   Server(), selected->GetAddress(), selected->GetPort());
  }
  UpdateNetworkList();
}

// iSNS servers. The list is sent whole, as a copy: the connection's list is replaced when it is
// read back, so a refused change leaves the list the server keeps.

void HostConfigurationPage::AddISNSServer() {
  const SharedPtr<Connection> connection = FindConnection();
  ConsoleFrontController* controller = GetFrontController();
  if (connection.Get() == nullptr || controller == nullptr) return;
  const HostID server = Server();
  iSNSParametersDialog dialog(server, "IDS_DLG_EDIT_ISNS_SRV_ADD_ISNS_TITLE", this);
  if (dialog.DoModal() != ui::id::kOk) return;
  SharedPtr<Connection::ISNSServers> servers(new Connection::ISNSServers(*connection->GetISNSServers()));
  ::AddISNSServer(servers.Get(), dialog.GetServer());
  SendISNSServers(*controller, server, servers);
}

void HostConfigurationPage::ModifyISNSServer() {
  const SharedPtr<Connection> connection = FindConnection();
  ConsoleFrontController* controller = GetFrontController();
  if (connection.Get() == nullptr || controller == nullptr) return;
  const SharedPtr<iSNSServerDescriptor> selected = isnsList_.GetSelectedServer();
  if (!ShownSelection(selected.Get() != nullptr, "IDS_DLG_EDIT_ISNS_SRV_ERR_DLG_TITLE",
                      "IDS_DLG_EDIT_ISNS_SRV_ERR_MSG_NO_SELECTED_SRV")) {
    return;
  }
  const HostID server = Server();
  iSNSParametersDialog dialog(server, *selected, "IDS_DLG_EDIT_ISNS_SRV_MODIFY_ISNS_TITLE", this);
  if (dialog.DoModal() != ui::id::kOk) return;
  SharedPtr<Connection::ISNSServers> servers(new Connection::ISNSServers(*connection->GetISNSServers()));
  ::RemoveISNSServer(servers.Get(), selected);
  ::AddISNSServer(servers.Get(), dialog.GetServer());
  SendISNSServers(*controller, server, servers);
}

void HostConfigurationPage::RemoveISNSServer() {
  const SharedPtr<Connection> connection = FindConnection();
  ConsoleFrontController* controller = GetFrontController();
  if (connection.Get() == nullptr || controller == nullptr) return;
  const SharedPtr<iSNSServerDescriptor> selected = isnsList_.GetSelectedServer();
  if (!ShownSelection(selected.Get() != nullptr, "IDS_DLG_EDIT_ISNS_SRV_ERR_DLG_TITLE",
                      "IDS_DLG_EDIT_ISNS_SRV_ERR_MSG_NO_SELECTED_SRV")) {
    return;
  }
  const HostID server = Server();
  const std::string question =
      GetLocalizationManager().FormatText("IDS_DLG_EDIT_ISNS_SRV_MSG_ASK_TO_REMOVE_SERVER", ServerText(*selected));
  if (!Yes(GetNotificationManager().AskYesNo("", question, this))) return;
  SharedPtr<Connection::ISNSServers> servers(new Connection::ISNSServers(*connection->GetISNSServers()));
  ::RemoveISNSServer(servers.Get(), selected);
  SendISNSServers(*controller, server, servers);
}

// The server's management interface.

void HostConfigurationPage::ModifyBinding() {
  const SharedPtr<Connection> connection = FindConnection();
  ConsoleFrontController* controller = GetFrontController();
  if (connection.Get() == nullptr || controller == nullptr) return;
  const HostID server = Server();
  const SharedPtr<ServerControlInterface> current = connection->GetControlInterface();
  InterfaceParametersDialog dialog(server, current->GetAddress(), current->GetPort(),
                                   "IDS_DLG_EDIT_SRV_INTERFACE_LOCATION_CAPTION", this);
  if (dialog.DoModal() != ui::id::kOk) return;
  // Only what changed is sent.
  const std::string address =
      dialog.GetAddress().IsEqual(current->GetAddress()) ? std::string() : dialog.GetAddress().GetValueText();
  const std::string port = dialog.GetPort().IsEqual(current->GetPort()) ? std::string() : dialog.GetPort().GetValueText();
  controller->SetServerControlInterface(server, address, port);
  controller->RefreshControlInterface(server);
  managementInterface_.Refresh(item_);
}

void HostConfigurationPage::ModifyServerAuthentication() {
  ConsoleFrontController* controller = GetFrontController();
  if (FindConnection().Get() == nullptr || controller == nullptr) return;
  const HostID server = Server();
  AuthenticationParametersDialog dialog(server, "IDS_DLG_EDIT_SRV_INTERFACE_AUTH_CAPTION",
                                        AuthenticationParametersDialog::kServerInterface, this);
  if (dialog.DoModal() != ui::id::kOk) return;
  controller->SetServerControlAuthentication(server, dialog.GetKind(), dialog.GetLocalName(), dialog.GetLocalSecret(),
                                             dialog.GetPeerName(), dialog.GetPeerSecret());
  controller->RefreshControlAuthentication(server);
  managementInterface_.Refresh(item_);
}

// The console's own settings of the server: nothing reaches the server.

void HostConfigurationPage::ModifyLocation() {
  const SharedPtr<Connection> connection = FindConnection();
  if (connection.Get() == nullptr) return;
  const HostID old = connection->GetHostID();
  CHostNewAdd dialog(old, *connection->GetAuthentication(), "IDS_DLG_EDIT_CLIENT_HOST_CAPTION", false, false, false,
                     CHostNewAdd::kConfigurationPage, this);
  if (dialog.DoModal() != ui::id::kOk) return;
  connection->SetHostID(dialog.GetHostID());
  if (dialog.GetServerAuthentication().Get() != nullptr) {
    connection->GetAuthentication()->Assign(*dialog.GetServerAuthentication());
  }
  clientConnection_.Refresh(item_);
  if (ConsoleFrontController* controller = GetFrontController()) controller->RenameHost(old, dialog.GetHostID());
}

void HostConfigurationPage::ModifyCredentials() {
  const SharedPtr<Connection> connection = FindConnection();
  if (connection.Get() == nullptr) return;
  AuthenticationParametersDialog dialog(Server(), "IDS_DLG_EDIT_CLIENT_INTERFACE_AUTH_CAPTION",
                                        AuthenticationParametersDialog::kClientLogin, this);
  if (dialog.DoModal() != ui::id::kOk) return;
  connection->GetAuthentication()->Set(dialog.GetKind(), dialog.IsSecureChannel(), dialog.UseDefaultCredentials(), dialog.GetLocalName(),
                                       dialog.GetLocalSecret(), dialog.GetPeerName(), dialog.GetPeerSecret());
  connection->SetLastLogin(dialog.GetLocalName(), dialog.GetLocalSecret());
  clientConnection_.Refresh(item_);
}

void HostConfigurationPage::ToggleAutoConnect() {
  const SharedPtr<Connection> connection = FindConnection();
  if (connection.Get() == nullptr) return;
  connection->SetAutoconnect(!connection->IsAutoconnect());
  clientConnection_.Refresh(item_);
}

// Event rules.

void HostConfigurationPage::AddEventRule() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  const HostID server = Server();
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kAddRule, {}, server, this);
  if (dialog.DoModal() != ui::id::kOk) return;
  std::string error;
  if (controller->AddEventRule(server, *dialog.GetFilter(), *dialog.GetAction(), error)) {
    controller->RefreshEventRules(server);
    eventRules_.SetServerItem(item_);
  } else {
    GetNotificationManager().ShowErrorEx("", CommandText("IDS_MSG_CFG_EVENT_EVENT_RULE_ADD_FAILED"), error, false, this);
  }
  RebuildHeaderActions();
}

void HostConfigurationPage::ModifyEventRule() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  const SharedPtr<ServerEventRuleDescriptor> selected = eventRules_.GetSelectedRule();
  if (selected.Get() == nullptr || !selected->IsValid()) {
    GetNotificationManager().ShowWarning("", CommandText("IDS_MSG_CFG_EVENT_EVENT_RULE_NOT_SELECTED"), "");
    return;
  }
  const HostID server = Server();
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kModifyRule, selected, server, this);
  if (dialog.DoModal() != ui::id::kOk) return;
  std::string error;
  if (controller->ModifyEventRule(server, selected->GetFilter()->GetCookie(), *dialog.GetFilter(),
                                  *dialog.GetAction(), error)) {
    controller->RefreshEventRules(server);
    eventRules_.SetServerItem(item_);
  } else {
    GetNotificationManager().ShowErrorEx("", CommandText("IDS_MSG_CFG_EVENT_EVENT_RULE_MODIFY_FAILED"), error, false, this);
  }
  RebuildHeaderActions();
}

void HostConfigurationPage::RemoveEventRule() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  const SharedPtr<ServerEventRuleDescriptor> selected = eventRules_.GetSelectedRule();
  if (selected.Get() == nullptr || !selected->IsValid()) {
    GetNotificationManager().ShowWarning("", CommandText("IDS_MSG_CFG_EVENT_EVENT_RULE_NOT_SELECTED"), "");
    return;
  }
  const HostID server = Server();
  if (!Yes(GetNotificationManager().AskYesNo("", CommandText("IDS_MSG_Q_CFG_EVENT_ASK_TO_REMOVE_EVENT_RULE"), this))) return;
  std::string error;
  if (controller->RemoveEventRule(server, selected->GetFilter()->GetCookie(), error)) {
    controller->RefreshEventRules(server);
    eventRules_.SetServerItem(item_);
    GetNotificationManager().ShowInformation("", CommandText("IDS_MSG_CFG_EVENT_EVENT_RULE_HAS_BEEN_REMOVED"), this);
  } else {
    GetNotificationManager().ShowErrorEx("", CommandText("IDS_MSG_CFG_EVENT_EVENT_RULE_REMOVE_FAILED"), error, false, this);
  }
  RebuildHeaderActions();
}

// Other settings.

void HostConfigurationPage::ModifyEventPopup() {
  if (item_.Get() == nullptr) return;
  EventPopupOptionDialog dialog(Server(), "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG", this);
  if (dialog.DoModal() == ui::id::kOk) eventPopup_.Refresh(item_);
}

void HostConfigurationPage::ModifyAdvanced() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  const HostID server = Server();
  ServerOptionsDialog dialog(server);
  if (dialog.DoModal() != ui::id::kOk) return;
  controller->InitiateUpdateServerOptions(server, &dialog);
  advancedOptions_.Refresh(item_);
}

void HostConfigurationPage::SwitchModules(bool experimental) {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  // Translated at their first use and kept until the console ends.
  static const std::string enable = CommandText("IDS_HOST_CFG_PAGE_EXP_FEATURES_ENABLE_CONFIRM_MSG");
  static const std::string disable = CommandText("IDS_HOST_CFG_PAGE_EXP_FEATURES_DISABLE_CONFIRM_MSG");
  const HostID server = Server();
  if (!Yes(GetNotificationManager().AskYesNoEx("", experimental ? enable : disable, "", this))) return;
  controller->ApplyExpFeatures(server, experimental ? "update" : "rollback");
}
