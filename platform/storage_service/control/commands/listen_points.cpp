// Where the iSCSI side listens, as the console's network pages read it: each list is one
// "Value" of comma-separated "address:port" entries.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

constexpr char kAllInterfaces[] = "0.0.0.0";

bool Known(const CommandServices& services, ListenPoints* points, ControlReply* reply) {
  if (!services.listening) {
    *reply = ErrorReply(kStatusFailed, "the service's listening addresses are not known");
    return false;
  }
  *points = services.listening();
  return true;
}

// The interface addresses the iSCSI listener serves: all of them when it listens on every
// interface, else the one it was given (even when no interface has it any more).
std::vector<std::string> Served(const ListenPoints& points) {
  if (points.iscsiPort == 0) return {};
  if (points.iscsiAddress == kAllInterfaces) return points.interfaces;
  return {points.iscsiAddress};
}

ControlReply PortList(const std::vector<std::string>& addresses, std::uint16_t port) {
  std::string value;
  for (const std::string& address : addresses) {
    if (!value.empty()) value += ',';
    value.append(address).append(":").append(std::to_string(port));
  }
  return ControlReply::Ok().Field("Value", value);
}

}  // namespace

ControlReply ListListenPorts(CommandServices& services) {
  ListenPoints points;
  ControlReply reply;
  if (!Known(services, &points, &reply)) return reply;
  return PortList(Served(points), points.iscsiPort);
}

ControlReply ListActivePorts(CommandServices& services) {
  // The listener runs whenever the service does, so what it listens on is active.
  return ListListenPorts(services);
}

ControlReply ListNoListenPorts(CommandServices& services) {
  ListenPoints points;
  ControlReply reply;
  if (!Known(services, &points, &reply)) return reply;
  if (points.iscsiPort == 0) return PortList({}, 0);
  const std::vector<std::string> served = Served(points);
  std::vector<std::string> left;
  for (const std::string& address : points.interfaces) {
    if (std::find(served.begin(), served.end(), address) == served.end()) left.push_back(address);
  }
  return PortList(left, points.iscsiPort);
}

ControlReply ListDefaultListenPort(CommandServices& services) {
  ListenPoints points;
  ControlReply reply;
  if (!Known(services, &points, &reply)) return reply;
  return ControlReply::Ok().Field("Value", std::to_string(points.iscsiPort));
}

}  // namespace storage_service::control
