#include "console/dialogs/server/lan_discovery_scan.h"

#include <arpa/inet.h>

#include <algorithm>

#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "foundation/values/text_compare.h"
#include "platform/os/net.h"
#include "platform/wire/discovery/lan_discovery_datagram.h"

namespace {

constexpr const char* kBackupProductName = "Backup";
// The longest stretch of a port's window spent without looking at the scan's stop.
constexpr std::chrono::milliseconds kStopCheck{100};

bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

bool SameNameAndPort(const DiscoveredServer& server, const std::string& name, std::uint16_t port) {
  return server.port == port && EqualsIgnoringCase(server.hostName, name);
}

// Gathers the replies to one request on `socket` until the port's window closes. False when a
// socket operation failed or the scan was stopped (the scan then ends).
bool GatherReplies(os::Socket& socket, const DiscoveryScanSources& sources, std::uint16_t port,
                   std::uint32_t rangeStart, std::uint32_t rangeEnd, const std::atomic<bool>* stop,
                   std::vector<DiscoveredServer>& found) {
  const auto request = lan_discovery::EncodeRequest();
  if (socket.SetBroadcast(true) != os::kErrorSuccess) return false;
  if (socket.SendTo(request.data(), request.size(), sources.broadcastAddress, port) < 0) return false;
  if (socket.SetBroadcast(false) != os::kErrorSuccess) return false;
  if (socket.SetBlocking(false) != os::kErrorSuccess) return false;
  const auto deadline = std::chrono::steady_clock::now() + sources.waitPerPort;
  std::uint8_t buffer[lan_discovery::kMaxDatagramSize];
  for (;;) {
    if (Stopped(stop)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    const os::ReadWait wait = socket.WaitReadable(static_cast<std::uint32_t>(std::min(left, kStopCheck).count()));
    if (wait == os::ReadWait::kTimedOut) continue;
    if (wait == os::ReadWait::kFailed) return false;
    os::Ipv4Address sender = 0;
    const long received = socket.ReceiveFrom(buffer, sizeof buffer, &sender, nullptr);
    if (received < 0) {
      // Nothing after all (a datagram dropped for its checksum), or an ICMP error of an
      // earlier send: the wait goes on.
      const os::ErrorCode error = os::ThreadError();
      if (error == os::kErrorSocketWouldBlock || error == os::kErrorConnectionReset ||
          error == os::kErrorConnectionRefused) {
        continue;
      }
      return false;
    }
    const auto reply = lan_discovery::DecodeReply(buffer, static_cast<std::size_t>(received));
    if (!reply) continue;
    bool known = false;
    for (const DiscoveredServer& server : found) {
      known = known || (server.address == sender && server.port == reply->controlPort);
    }
    if (known) continue;
    const std::uint32_t hostOrder = ntohl(sender);
    if (rangeEnd != 0 && (hostOrder < ntohl(rangeStart) || hostOrder > ntohl(rangeEnd))) continue;
    std::string name = sources.reverseLookup ? sources.reverseLookup(sender) : std::string();
    if (!name.empty()) {
      for (const DiscoveredServer& server : found) known = known || SameNameAndPort(server, name, reply->controlPort);
      if (known) continue;
    }
    found.push_back({reply->controlPort, sender, std::move(name), reply->identification});
  }
}

}  // namespace

DiscoveryScanSources DiscoveryScanSources::Defaults() {
  DiscoveryScanSources sources;
  sources.localAddresses = [] { return os::LocalInterfaceAddresses(); };
  sources.ports = [](int mode) { return GetBroadcastPorts(mode); };
  sources.reverseLookup = [](std::uint32_t address) { return os::ReverseLookup(address); };
  return sources;
}

std::vector<std::uint16_t> GetBroadcastPorts(int mode) {
  std::vector<std::uint16_t> ports;
  LumivaneProductsRegistry& registry = GetLumivaneProductsRegistry();
  for (int index = 0; index < registry.GetProductsCount(); ++index) {
    const SharedPtr<LumivaneProductInfo> product = registry.GetProduct(index);
    if (product.Get() == nullptr) continue;
    const std::uint16_t port = product->GetDefaultBroadcastPort().GetPort();
    if (port == 0) continue;
    const bool backup = product->GetName() == kBackupProductName;
    if ((mode == 1) == backup) ports.push_back(port);
  }
  return ports;
}

std::vector<DiscoveredServer> RunDiscoveryScan(const DiscoveryScanSources& sources, int mode,
                                               std::uint32_t rangeStart, std::uint32_t rangeEnd,
                                               const std::atomic<bool>* stop) {
  std::vector<DiscoveredServer> found;
  const std::vector<std::uint32_t> addresses =
      sources.localAddresses ? sources.localAddresses() : std::vector<std::uint32_t>();
  for (const std::uint32_t local : addresses) {
    os::Socket socket;
    if (socket.Create(os::SocketKind::kDatagram) != os::kErrorSuccess) return found;
    if (socket.Bind(local, 0) != os::kErrorSuccess) return found;
    const std::vector<std::uint16_t> ports = sources.ports ? sources.ports(mode) : std::vector<std::uint16_t>();
    for (const std::uint16_t port : ports) {
      if (!GatherReplies(socket, sources, port, rangeStart, rangeEnd, stop, found)) return found;
    }
  }
  return found;
}
