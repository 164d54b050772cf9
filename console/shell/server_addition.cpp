#include "console/shell/server_addition.h"

#include <string>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/server_authentication.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

SharedPtr<LumivaneProductDescriptor> IdentifyServerFromOutside(const HostID& server) {
  CLVResponse response;
  std::string identification;
  LumivaneFacade::ConnectAndCheck(server, &response, &identification);
  return identification.empty() ? SharedPtr<LumivaneProductDescriptor>()
                                : LumivaneProductDescriptor::ParseIdentification(identification);
}

bool KeepServerFromOutside(ConsoleFrontController& controller, const HostID& server,
                           const SharedPtr<LumivaneProductDescriptor>& product, bool show) {
  SharedPtr<ServerAuthentication> authentication(new ServerAuthentication());
  authentication->Set(ServerAuthentication::kBasic, false, true, "", "", "", "");
  if (!GetConnectionsStorage().AddConnection(server, authentication, "", product, true)) return false;
  controller.AddHostToGroup(server, show);
  return true;
}

bool AddServerFromOutside(ConsoleFrontController& controller, const HostID& server) {
  return KeepServerFromOutside(controller, server, IdentifyServerFromOutside(server), true);
}

void AddServersWithDialog(ConsoleFrontController& controller, ui::Window* parent) {
  CHostNewAdd dialog(false, CHostNewAdd::kStorageServers, true, parent);
  if (dialog.DoModal() != ui::id::kOk) return;
  std::vector<ConsoleFrontController::ChosenServer> servers;
  for (const CHostNewAdd::HostInfo& info : dialog.GetHostInfos()) servers.push_back({info.server, info.product});
  controller.AddChosenServers(servers, dialog.GetServerAuthentication());
}
