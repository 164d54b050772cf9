// Restore mode (the server's service mode) of a device.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"

void ConsoleFrontController::SwitchDeviceToServiceMode(HostID server, const SharedPtr<Device>& device) {
  if (device.Get() == nullptr || GetConnectionsStorage().FindConnection(server).Get() == nullptr) return;
  LVCommandBuilder command("SwitchToServiceMode");
  command.AddParam("deviceID", device->GetDeviceId());
  CLVResponse reply;
  if (LumivaneFacade::SendCommandOnChannel(server, &reply, command.GetXml(), 0) != 0) {
    OnHostLoseConnection(server, true, 0);
    return;
  }
  // A device plug-in refuses under a 200 status, its field reading "Failed: ...": no success.
  const std::string failedField = reply.IsOK() ? reply.GetFailedFieldValue() : std::string();
  if (reply.IsOK() && reply.IsSucceeded() && failedField.empty()) {
    // Shown at once, before the next refresh brings the server's own picture of the device.
    device->ForceWarningMode();
    device->UpdateState();
    return;
  }
  ::GetNotificationManager().ShowErrorEx(
      "",
      GetLocalizationManager().FormatText("IDS_ERR_MSG_SWITCH_TO_RESTORE_DEVICE_MODE_FAILED", device->GetDeviceName()),
      failedField.empty() ? reply.GetDescription() : failedField, false, nullptr);
}
