// The service's answer to LAN discovery: a UDP socket bound to the wildcard address and the
// discovery port (shared with other nodes of the machine through SO_REUSEADDR, as a broadcast
// reaches every wildcard-bound socket of its port) answers each discovery request to its sender
// with the control port and the identification text, and ignores every other datagram. Replies
// leave from the reply address when one is set, so a node of a multi-address host is listed at
// its own address.
//
// Start and Stop on the controlling thread; the answers come from a thread of the responder's
// own. Not copyable.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/os/net.h"

namespace storage_service {

struct DiscoverySettings {
  std::uint16_t port = 0;  // 0: an ephemeral port
  // The address replies are sent from; kIpv4Any: the system's choice.
  os::Ipv4Address replyAddress = os::kIpv4Any;
  std::uint16_t controlPort = 3261;
  // The identification part of the control greeting (from its 4th character).
  std::string identification;
  // Receives one line per failure; unset drops them.
  std::function<void(const std::string&)> log;
};

class DiscoveryResponder {
 public:
  explicit DiscoveryResponder(DiscoverySettings settings);
  ~DiscoveryResponder();  // Stop
  DiscoveryResponder(const DiscoveryResponder&) = delete;
  DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

  // Binds and starts answering. False with `error` naming the port or address that failed.
  bool Start(std::string* error);
  // Ends the answering thread; returns once it has ended.
  void Stop();
  // The bound port, 0 before Start.
  std::uint16_t port() const { return boundPort_; }

 private:
  void Serve();

  DiscoverySettings settings_;
  os::Socket listening_;
  os::Socket replying_;  // bound to the reply address, when one is set
  std::uint16_t boundPort_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace storage_service
