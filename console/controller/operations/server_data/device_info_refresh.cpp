// One device read again from its server: the devices of its target in the model, the target's
// statistics and the details view follow.
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

bool ConsoleFrontController::RefreshDeviceInfo(const HostID& server, const SharedPtr<Device>& device) {
  if (device.Get() == nullptr) return false;
  CLVResponse reply;
  if (!Delivered(server, LumivaneFacade::GetDeviceInfo(server, &reply, device->GetDeviceId()))) return false;
  if (!reply.IsOK()) return false;
  if (const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
      connection.Get() != nullptr) {
    connection->UpdateTargetDevices(reply.GetXmlText());
    if (const SharedPtr<Target> target = connection->FindTarget(device->GetTargetName()); target.Get() != nullptr) {
      RefreshTargetStatistic(server, *target);
    }
  }
  if (IConsoleSnapInsViewController* view = GetSnapInsViewController()) view->UpdatePages();
  return true;
}
