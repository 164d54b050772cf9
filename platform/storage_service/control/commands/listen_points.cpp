// Where the iSCSI side listens, as the console's network pages read and set it: each list is
// one "Value" of comma-separated "address:port" entries. The lists the console sets are kept
// with the control settings and decide, at each accepted connection, which of the served
// addresses the target engine admits: a listen list narrows the served addresses to its own, a
// no-listen list takes its addresses out.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/net.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/handlers.h"

namespace storage_service::control {
namespace {

constexpr char kAllInterfaces[] = "0.0.0.0";
// The control settings' values holding the addresses the console set, joined by ','.
constexpr char kListenAddresses[] = "iscsiListenAddresses";
constexpr char kNoListenAddresses[] = "iscsiNoListenAddresses";

std::vector<std::string> Kept(const ControlStore& store, const char* name) {
  return SplitItems(store.Value(name).value_or(""), ",");
}

bool Holds(const std::vector<std::string>& addresses, std::string_view address) {
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

bool Known(const CommandServices& services, ListenPoints* points, ControlReply* reply) {
  if (!services.listening) {
    *reply = ErrorReply(kStatusFailed, "the service's listening addresses are not known");
    return false;
  }
  *points = services.listening();
  return true;
}

// The interface addresses the iSCSI listener is bound to: all of them when it listens on every
// interface, else the one it was given (even when no interface has it any more).
std::vector<std::string> Bound(const ListenPoints& points) {
  if (points.iscsiPort == 0) return {};
  if (points.iscsiAddress == kAllInterfaces) return points.interfaces;
  return {points.iscsiAddress};
}

// Whether a connection that reached `local` is served, the listener being bound to `bound`.
// The listen list narrows the served addresses by those of its entries the listener is bound
// to now: a list kept from a start on another address, or naming an interface that is gone,
// narrows nothing, so a list set once never keeps the service from serving iSCSI where it
// listens. A no-listen entry takes its address out wherever the listener is bound.
bool Admits(const ControlStore& store, const std::vector<std::string>& bound, std::string_view local) {
  std::vector<std::string> listen = Kept(store, kListenAddresses);
  std::erase_if(listen, [&](const std::string& address) { return !Holds(bound, address); });
  return (listen.empty() || Holds(listen, local)) && !Holds(Kept(store, kNoListenAddresses), local);
}

// The bound addresses the engine admits connections on.
std::vector<std::string> Served(const ListenPoints& points, const ControlStore& store) {
  const std::vector<std::string> bound = Bound(points);
  std::vector<std::string> served;
  for (const std::string& address : bound) {
    if (Admits(store, bound, address)) served.push_back(address);
  }
  return served;
}

// "-ports:" as the addresses to keep: each entry an IPv4 address the listener is bound to, with
// the port it listens on (it listens on one). A no-listen list may also name addresses the
// listener is not bound to: the interfaces the service lists there itself (the console sends
// back the list it read with its change), and one of them that went away since it was read
// (the change must not fail for it). Those are served nowhere already and are not kept. False
// with `reply` the refusal naming the entry.
bool ParsePorts(const CommandServices& services, const CommandLine& line, bool listen, std::string* kept,
                ControlReply* reply) {
  ListenPoints points;
  if (!Known(services, &points, reply)) return false;
  std::vector<std::string> addresses;
  for (const std::string& entry : SplitItems(OptionText(line, "ports"), ",")) {
    const std::size_t colon = entry.rfind(':');
    const std::string address = entry.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : entry.substr(colon + 1);
    if (!os::ParseIpv4(address)) {
      *reply = ErrorReply(kStatusParameterError, "the entry '" + entry + "' names no IPv4 address");
      return false;
    }
    if (port != std::to_string(points.iscsiPort)) {
      *reply = ErrorReply(kStatusParameterError, "the entry '" + entry + "' names another port than " +
                                                     std::to_string(points.iscsiPort) + ", where iSCSI listens");
      return false;
    }
    if (!Holds(Bound(points), address)) {
      if (!listen) continue;
      *reply = ErrorReply(kStatusParameterError, "the entry '" + entry + "' names an address iSCSI is not bound to");
      return false;
    }
    if (!Holds(addresses, address)) addresses.push_back(address);
  }
  kept->clear();
  for (const std::string& address : addresses) {
    if (!kept->empty()) *kept += ',';
    *kept += address;
  }
  return true;
}

ControlReply SetPorts(CommandServices& services, const CommandLine& line, const char* name) {
  std::string kept;
  ControlReply reply;
  if (!ParsePorts(services, line, name == kListenAddresses, &kept, &reply)) return reply;
  std::string error;
  return services.store.SetValue(name, kept, &error) ? ControlReply::Ok() : ErrorReply(kStatusFailed, error);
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
  return PortList(Served(points, services.store), points.iscsiPort);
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
  const std::vector<std::string> served = Served(points, services.store);
  std::vector<std::string> left;
  for (const std::string& address : points.interfaces) {
    if (!Holds(served, address)) left.push_back(address);
  }
  return PortList(left, points.iscsiPort);
}

ControlReply ListDefaultListenPort(CommandServices& services) {
  ListenPoints points;
  ControlReply reply;
  if (!Known(services, &points, &reply)) return reply;
  return ControlReply::Ok().Field("Value", std::to_string(points.iscsiPort));
}

bool AdmitsIscsiOn(const ControlStore& store, const ListenPoints& points, std::string_view localAddress) {
  return Admits(store, Bound(points), localAddress);
}

void AddListenPointCommands(CommandTable& table, CommandServices& services) {
  CommandServices* s = &services;
  table.Add("setlistenports", CommandTable::Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return SetPorts(*s, line, kListenAddresses); });
  table.Add("setnolistenports", CommandTable::Access::kLoggedIn,
            [s](ControlSession&, const CommandLine& line) { return SetPorts(*s, line, kNoListenAddresses); });
}

}  // namespace storage_service::control
