// The commands of an appliance's disks and volumes, and its reboot, on its control channel.
// The page that asked reads the appliance's answer as the process manager's last reply.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/plugins/loader/process_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/window/messages.h"

// Sends drive commands and a reboot to an appliance and leaves the reply where the page can read
// it. The four drive operations differ only in the facade function they hand to
// SendApplianceDriveCommand. That method stores the reply before Delivered judges the result, so
// the last reply is replaced even when delivery fails. True means the command was delivered, not
// that the appliance accepted it. The reboot adds a check of the connection and a question to the
// user before it sends anything.
bool ConsoleFrontController::SendApplianceDriveCommand(const HostID& server, const std::string& device,
                                                       ApplianceDriveCommand command) {
  CLVResponse reply;
  const int result = command(server, &reply, device);
  GetProcessManager().SetLastResponse(&reply);
  return Delivered(server, result);
}

bool ConsoleFrontController::FormatApplianceDrive(const HostID& server, const std::string& device) {
  return SendApplianceDriveCommand(server, device, &LumivaneFacade::FormatVSAHardDriveVolume);
}

bool ConsoleFrontController::CreateApplianceVolume(const HostID& server, const std::string& device) {
  return SendApplianceDriveCommand(server, device, &LumivaneFacade::CreateVSAHardDriveVolume);
}

bool ConsoleFrontController::UnmountApplianceDrive(const HostID& server, const std::string& device) {
  return SendApplianceDriveCommand(server, device, &LumivaneFacade::UnmountVSAHardDrive);
}

bool ConsoleFrontController::MountApplianceDrive(const HostID& server, const std::string& device) {
  return SendApplianceDriveCommand(server, device, &LumivaneFacade::MountVSAHardDrive);
}

bool ConsoleFrontController::RebootHost(const HostID& server) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr) return false;
  // Only a missing connection counts as failure. A server that is not connected has nothing to
  // reboot, so the call ends before the question is asked.
  if (connection->GetState() != 0) return true;
  const std::string question =
      GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REBOOT_HOST", server.GetValueText());
  if (::GetNotificationManager().AskYesNo("", question, nullptr) != ui::id::kYes) return true;
  CLVResponse reply;
  const int result = LumivaneFacade::VSAReboot(server, &reply);
  GetProcessManager().SetLastResponse(&reply);
  if (!Delivered(server, result)) return false;
  // Reached only after delivery: a lost command returns false above and leaves the disconnecting
  // out.
  DisconnectHost(server);
  return true;
}
