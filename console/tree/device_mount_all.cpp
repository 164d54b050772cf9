#include "console/tree/device_mount_all.h"

#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/wait_dialogs/wait_for_completion.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"

namespace {

constexpr int kWaitSeconds = 30;
constexpr unsigned kMainChannel = 0;

// Runs `command` behind the wait dialog of type `Dialog`; false when the exchange failed, which
// has then been reported.
template <typename Dialog>
bool Exchange(const HostID& server, const LVCommandBuilder& command, const char* accepted, CLVResponse& reply) {
  reply.SetAcceptedStatus(accepted);
  reply.SetResultKey("Status");
  Dialog wait(kWaitSeconds, nullptr, &LumivaneFacade::SendCommandRaw, server, &reply, command.GetXml(),
              GetLocalizationManager().GetText("IDS_WAIT_DIALOG_WAIT_PLEASE"), "", true, kMainChannel);
  wait.DoModal();
  if (wait.GetResult() == 0) return true;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->OnHostLoseConnection(server, true, kMainChannel);
  }
  return false;
}

bool Succeeded(CLVResponse& reply) {
  if (reply.IsOK() && reply.IsSucceeded()) return true;
  GetNotificationManager().ShowError("", reply.GetDescription(), nullptr);
  return false;
}

}  // namespace

void MountAllOfDevice(const HostID& server, const Device& device) {
  LVCommandBuilder start("DeviceMountAllGetID");
  start.AddParam("deviceID", device.GetDeviceId());
  CLVResponse started;
  if (!Exchange<CWaitForCompletion2>(server, start, "Pending", started) || !Succeeded(started)) return;
  const std::string commandId = started.GetParam("CmdId");
  if (commandId.empty()) {
    GetNotificationManager().ShowError("", "Failed. Command id empty", nullptr);
    return;
  }
  LVCommandBuilder status("DeviceMountAll");
  status.AddParam("deviceID", device.GetDeviceId());
  status.AddParam("CmdId", commandId);
  CLVResponse finished;
  if (Exchange<CWaitForCompletion3>(server, status, "Completed", finished)) Succeeded(finished);
}
