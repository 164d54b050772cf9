#pragma once

// LAN discovery: a request to the broadcast address on every discovery port, from a socket on
// every local address, and the storage services that answered. What the scan reaches (its local
// addresses, broadcast address, ports, wait per port and reverse lookup) comes from
// DiscoveryScanSources, so tests scan loopback only.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One accepted reply.
struct DiscoveredServer {
  std::uint16_t port = 0;        // the reply's control port
  std::uint32_t address = 0;     // the sender, network byte order
  std::string hostName;          // reverse lookup of the sender; empty when none
  std::string identification;    // the reply's text; empty when it has none
};

struct DiscoveryScanSources {
  // The local IPv4 addresses (network byte order) the requests leave from.
  std::function<std::vector<std::uint32_t>()> localAddresses;
  std::uint32_t broadcastAddress = 0xFFFFFFFF;
  // The discovery ports of a discovery mode, in order (a port may come twice).
  std::function<std::vector<std::uint16_t>(int mode)> ports;
  // How long replies are gathered on one port: one window, not restarted by datagrams.
  std::chrono::milliseconds waitPerPort{1000};
  std::function<std::string(std::uint32_t address)> reverseLookup;

  // The system's address table, 255.255.255.255, the catalogue's ports, 1 s, the resolver.
  static DiscoveryScanSources Defaults();
};

// The discovery ports of the product catalogue: each product's default discovery port (0
// skipped), in catalogue order; in mode 1 only the product named exactly "Backup", in any
// other mode every other product.
std::vector<std::uint16_t> GetBroadcastPorts(int mode);

// Runs one scan (blocking; any thread). A reply is accepted unless a result with its sender and
// port exists, its sender lies outside [rangeStart, rangeEnd] (host order, both ends included;
// rangeEnd 0: no range), or its host name and port match a result's (names ignoring case).
// Datagrams shorter than 12 bytes or with another magic are skipped and the wait goes on. A
// socket failure ends the scan with the servers found so far, and so does `stop` once it is set
// (checked at least every tenth of a second, so a closing window need not wait out the scan).
std::vector<DiscoveredServer> RunDiscoveryScan(const DiscoveryScanSources& sources, int mode,
                                               std::uint32_t rangeStart, std::uint32_t rangeEnd,
                                               const std::atomic<bool>* stop = nullptr);
