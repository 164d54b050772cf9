#include "console/dialogs/devices/create_management_device.h"

#include <mutex>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device_interfaces.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr int kCreateSeconds = 30;
constexpr char kUnexpected[] = "An unexpected error occurred! Please contact support.";

// Captions are placeholders: the dialog sets them from the console's language; the buttons keep
// the template's texts.
constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="34108" width="312" height="82" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="3377" x="7" y="7" width="298" height="10"/>
    <control type="static" id="34102" x="7" y="25" width="70" height="8"/>
    <control type="edit" id="34103" x="80" y="23" width="225" height="14" style="tabstop"/>
    <control type="checkbox" id="3338" x="7" y="44" width="70" height="10" style="tabstop"/>
    <control type="edit" id="34104" x="80" y="42" width="225" height="14" style="tabstop"/>
    <control type="button" id="1" text="Create" x="201" y="62" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="255" y="62" width="50" height="14" style="tabstop"/>
  </dialog>
</dialogs>)";

int RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate, &error)) {
      GetLogManager().LogError(0, "CreateManagementDevice>>%s", error.c_str());
    }
  });
  return CreateManagementDevice::kTemplateId;
}

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

SharedPtr<Connection> ConnectionOf(const HostID& server) {
  return GetConnectionsStorage().FindConnection(server);
}

void RefreshServer(const HostID& server) {
  if (ConsoleFrontController* controller = GetFrontController()) controller->RefreshHost(server, true);
}

}  // namespace

CreateManagementDevice::CreateManagementDevice(const IDevice& device, const HostID& server, ui::Window* parent)
    : ui::Dialog(RegisterTemplate(), parent), device_(device), server_(server) {}

std::string CreateManagementDevice::TargetNameOf(const std::string& alias) const {
  const std::string address = server_.GetIPAddressText();
  const bool hasAddress = !server_.GetIPAddress().IsEmpty();
  return MakeIqn(alias, hasAddress ? address : server_.GetHostName());
}

bool CreateManagementDevice::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  CheckDlgButton(kEditTargetName, 0);
  EnableDlgItem(kTargetName, false);
  SetText(Text("IDS_CREATE_MANAGEMENT_DEVICE_DIALOG_CAPTION"));
  SetDlgItemText(kHeader, Text("IDS_CREATE_MANAGEMENT_DEVICE_DIALOG_HEADER"));
  SetDlgItemText(kAliasLabel, Text("IDS_CREATE_MANAGEMENT_DEVICE_DIALOG_TARGET_ALIAS_LABEL"));
  SetDlgItemText(kEditTargetName, Text("IDS_CREATE_MANAGEMENT_DEVICE_DIALOG_TARGET_NAME_LABEL"));
  SetBackgroundColor(ui::Color{255, 255, 255});
  const std::string base = device_.GetDeviceName();
  std::string alias = base + "_MD";
  const SharedPtr<Connection> connection = ConnectionOf(server_);
  if (connection.Get() == nullptr) {
    GetLogManager().LogError(0, "CreateManagementDevice>>OnInitDialog failed! connection == null. m_hostID=%s",
                             server_.GetValueText().c_str());
    return true;
  }
  RefreshServer(server_);
  for (int counter = 1; connection->HasTarget(TargetNameOf(alias)); ++counter) {
    alias = base + "_MD_" + std::to_string(counter);
  }
  // The alias's change notice writes the target name.
  SetDlgItemText(kAlias, alias);
  SetDlgItemText(kTargetName, TargetNameOf(alias));
  return true;
}

bool CreateManagementDevice::OnCommand(int id, int code, ui::Window* control) {
  if (id == kAlias && code == ui::cmd::kEditChange) {
    SetDlgItemText(kTargetName, TargetNameOf(GetDlgItemText(kAlias)));
    return true;
  }
  if (id == kEditTargetName && code == ui::cmd::kButtonClicked) {
    EnableDlgItem(kTargetName, IsDlgButtonChecked(kEditTargetName) != 0);
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CreateManagementDevice::Run(const std::string& commandXml, const char* messageKey, CLVResponse& reply) {
  CWaitForCompletion2 wait(kCreateSeconds, this, &LumivaneFacade::SendCommandRaw, server_, &reply, commandXml,
                           Text(messageKey), "", true, 0);
  wait.DoModal();
  if (wait.GetResult() == 0) return true;
  if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server_, true, 0);
  return false;
}

void CreateManagementDevice::OnOK() {
  const std::string alias = GetDlgItemText(kAlias);
  const std::string targetName = GetDlgItemText(kTargetName);
  NotificationManager& notifications = GetNotificationManager();
  const SharedPtr<Connection> connection = ConnectionOf(server_);
  if (connection.Get() == nullptr) {
    notifications.ShowError("", kUnexpected, this);
    GetLogManager().LogError(0, "CreateManagementDevice>>OnOK failed! connection == null. m_hostID=%s",
                             server_.GetValueText().c_str());
    ui::Dialog::OnOK();
    return;
  }
  RefreshServer(server_);
  if (connection->HasTarget(targetName)) {
    notifications.ShowError("", GetLocalizationManager().FormatText("IDS_MSG_ERR_TARGET_ALREADY_EXISTS", targetName),
                            this);
    return;
  }
  targetName_ = targetName;

  LVCommandBuilder addDevice("AddDevice");
  addDevice.AddParam("pluginName", "lsfs");
  addDevice.AddParam("DataPath", device_.GetParameter("DataPath"));
  addDevice.AddParam("Mode", "7");
  CLVResponse deviceReply;
  if (!Run(addDevice.GetXml(), "IDS_CREATING_LSFS_MANAGEMENT_DEVICE", deviceReply)) {
    ui::Dialog::OnOK();
    return;
  }
  if (!deviceReply.IsSucceeded()) {
    notifications.ShowErrorEx("", Text("IDS_ERR_CREATING_LSFS_MANAGEMENT_DEVICE_FAILED"), deviceReply.GetDescription(),
                              false, this);
    ui::Dialog::OnOK();
    return;
  }
  const std::string deviceName = deviceReply.GetParam("DeviceName");

  LVCommandBuilder addTarget("addTarget");
  addTarget.AddParam("TargetName", targetName);
  addTarget.AddParam("TargetAlias", alias);
  addTarget.AddParam("Devices", deviceName);
  CLVResponse targetReply;
  if (Run(addTarget.GetXml(), "IDS_MANAGEMENT_DEVICE_CREATING_TARGET", targetReply)) {
    if (targetReply.IsSucceeded()) {
      deviceName_ = deviceName;
    } else {
      // The device stays on the server: the administrator is told which one to remove.
      notifications.ShowErrorEx("", Text("IDS_MANAGEMENT_DEVICE_CREATING_TARGET_FAILED"),
                                targetReply.GetDescription() + "\r\n" +
                                    GetLocalizationManager().FormatText("IDS_MANAGEMENT_DEVICE_LEFT_ON_SERVER",
                                                                        deviceName),
                                false, this);
    }
  }
  ui::Dialog::OnOK();
}
