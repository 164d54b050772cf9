// Switching a server between its experimental and its release modules.
#include <list>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

bool ConsoleFrontController::ApplyExpFeatures(const HostID& server, const std::string& operation) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr) return false;
  const SharedPtr<Connection::ExpFeatures> features = connection->GetExpFeatures();
  if (features.Get() == nullptr || features->empty()) return false;
  std::list<std::string> modules;
  for (const SharedPtr<ExpFeatureDescr>& feature : *features) modules.push_back(feature->module);
  CLVResponse reply;
  if (!Delivered(server, LumivaneFacade::SetExpFeaturesTouse(server, &reply, operation, modules))) return false;
  if (reply.IsOK()) return true;
  ::GetNotificationManager().ShowErrorEx("", "Request failed", "", false, nullptr);
  return false;
}
