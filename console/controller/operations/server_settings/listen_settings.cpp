// Where a server's iSCSI side listens, and the iSNS servers it registers with. The model's
// lists change before the command goes, as the network pages show the change at once; the
// server's own lists replace them at the next refresh of its ports.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/isns_server_descriptor.h"
#include "console/model/server_network_interfaces.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

void ConsoleFrontController::SetListenInterface(unsigned mode, const HostID& server, const WWTIPAddress& address,
                                                const ZIZPortNumber& port) {
  // Other modes have no meaning; they change nothing and send nothing.
  if (mode > kStopListening) return;
  ConsoleAutoExclusiveAccessLock access(this);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr) return;
  LumivaneServerNetworkInterfaces& lists = *connection->GetNetworkInterfaces();
  CLVResponse reply;
  int first = 0;
  int last = 0;
  switch (mode) {
    case kListen:
      lists.AddListenPort(address, port);
      first = LumivaneFacade::SetListenPorts(server, &reply, lists.GetListenPortsText(), true);
      break;
    case kDoNotListen:
      lists.AddNoListenPort(address, port);
      first = LumivaneFacade::SetListenPorts(server, &reply, lists.GetNoListenPortsText(), false);
      break;
    case kStopExcluding:
      lists.RemoveNoListenPort(address, port);
      first = LumivaneFacade::SetListenPorts(server, &reply, lists.GetNoListenPortsText(), false);
      break;
    default:  // kStopListening: out of both lists
      lists.RemoveListenPort(address, port);
      first = LumivaneFacade::SetListenPorts(server, &reply, lists.GetListenPortsText(), true);
      if (first == 0) {
        lists.RemoveNoListenPort(address, port);
        last = LumivaneFacade::SetListenPorts(server, &reply, lists.GetNoListenPortsText(), false);
      }
      break;
  }
  if (first == 0 && reply.IsOK() && RefreshPorts(server)) RefreshNetworkInterfaces(server);
  Delivered(server, last != 0 ? last : first);
}

void ConsoleFrontController::SetISNSServers(const HostID& server, const SharedPtr<Connection::ISNSServers>& servers) {
  ConsoleAutoExclusiveAccessLock access(this);
  LumivaneFacade::ParametersChainBuilder list;
  if (servers.Get() != nullptr) {
    for (const SharedPtr<iSNSServerDescriptor>& entry : *servers) {
      if (entry.Get() != nullptr) list.Add(entry->ToText());
    }
  }
  CLVResponse reply;
  Delivered(server, LumivaneFacade::SetISNSServer(server, &reply, list.GetText()));
}
