#include "console/dialogs/devices/create_management_device.h"

#include <mutex>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/device_interfaces.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr int kTemplateId = 4107;
constexpr int kTargetNameLabel = 1002;
constexpr int kCreateSeconds = 30;

// Captions and texts are placeholders: the dialog sets them from the console's language.
constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="4107" width="280" height="72" font="MS Shell Dlg" size="8" caption="">
    <control type="static" id="1001" x="7" y="7" width="266" height="10"/>
    <control type="static" id="1002" text="Target Name" x="7" y="26" width="60" height="8"/>
    <control type="edit" id="1003" x="70" y="24" width="203" height="14" style="tabstop"/>
    <control type="button" id="1" text="OK" x="169" y="52" width="50" height="14" style="tabstop default"/>
    <control type="button" id="2" text="Cancel" x="223" y="52" width="50" height="14" style="tabstop"/>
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
  return kTemplateId;
}

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

CreateManagementDevice::CreateManagementDevice(const IDevice& device, const HostID& server, ui::Window* parent)
    : ui::Dialog(RegisterTemplate(), parent), device_(device), server_(server) {}

bool CreateManagementDevice::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetText(Text("IDS_CREATE_MANAGEMENT_DEVICE_DIALOG_CAPTION"));
  SetDlgItemText(kHeader, Text("IDS_CREATE_MANAGEMENT_DEVICE_DIALOG_HEADER"));
  SetDlgItemText(kTargetNameLabel, Text("IDS_CREATE_MANAGEMENT_DEVICE_DIALOG_TARGET_NAME_LABEL"));
  SetDlgItemText(kTargetName, MakeIqn("management", device_.GetDeviceName()));
  return true;
}

void CreateManagementDevice::OnOK() {
  const std::string name = GetDlgItemText(kTargetName);
  NotificationManager& notifications = GetNotificationManager();
  if (name.empty() || !IsValidIqn(name)) {
    notifications.ShowError("", Text(name.empty() ? "IDS_MSG_ERR_TARGET_NAME_IS_EMPTY" : "IDS_MSG_ERR_TARGET_HAS_INVALID_FORMAT"),
                            this);
    GotoDlgCtrl(kTargetName);
    return;
  }
  LVCommandBuilder command("AddControlDevice");
  command.AddParam("TargetName", name);
  CLVResponse reply;
  CWaitForCompletion2 wait(kCreateSeconds, this, &LumivaneFacade::SendCommandRaw, server_, &reply, command.GetXml(),
                           Text("IDS_CREATING_LSFS_MANAGEMENT_DEVICE"), "", true, 0);
  wait.DoModal();
  if (wait.GetResult() == LumivaneFacade::kResponseFailed) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server_, true, 0);
    EndDialog(ui::id::kCancel);
    return;
  }
  if (!reply.IsOK() || !reply.IsSucceeded()) {
    notifications.ShowErrorEx("", Text("IDS_ERR_CREATING_LSFS_MANAGEMENT_DEVICE_FAILED"), reply.GetDescription(), false, this);
    return;
  }
  targetName_ = reply.GetParam("TargetName").empty() ? name : reply.GetParam("TargetName");
  ui::Dialog::OnOK();
}
