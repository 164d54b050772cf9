#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/os/net.h"

namespace storage_service::control {

// The service's version as its greeting and "serverinfo" report it, and its build number.
inline constexpr const char* kServiceVersion = "8.0.0.1";
inline constexpr const char* kServiceBuild = "1";

// How the control listener is set up; a plain value.
struct ControlSettings {
  // The service's data folder; the accounts live there (see ControlAccounts).
  std::string dataFolder;
  // The address to listen on, as the service was told (tests: 127.0.0.1).
  os::Ipv4Address listenAddress = os::kIpv4Any;
  // The control port and the service channel's port; 0 takes an ephemeral port.
  std::uint16_t controlPort = 3261;
  std::uint16_t servicePort = 3262;
  // The password of the default login on first start; unset: the environment, else generated.
  std::optional<std::string> initialPassword;
  // The greeting each connection gets first: the OK status and the service's identification,
  // " v" and the version, then "(Build N, product token, platform)"; the console reads the
  // version and the product from it. Built with append: g++ 12 takes a + chain here for an
  // out-of-bounds read (-Warray-bounds) once <string> comes precompiled.
  std::string greeting = std::string("200 Lumivane Storage Service v")
                             .append(kServiceVersion)
                             .append(" (Build ")
                             .append(kServiceBuild)
                             .append(", , Linux)");
  // Connections served at once on both ports together that have logged in, in all and from one
  // peer address; a login over either cap is refused and its connection closed.
  std::size_t maxConnections = 256;
  std::size_t maxConnectionsPerPeer = 32;
  // Connections that have not logged in yet, in all and from one peer address: a newcomer over
  // the peer's cap is closed at once, before the greeting; one that finds them all taken takes
  // the place of the oldest of the peer that holds the most (ConnectionAdmission).
  std::size_t maxPendingConnections = 64;
  std::size_t maxPendingConnectionsPerPeer = 16;
  // The time a connection has from its accept to a completed login, however it trickles its
  // bytes; a connection that has not logged in by then is closed.
  std::chrono::milliseconds loginTimeLimit{15000};
  // On the secure channel, the quiet after which a frame begun and not finished ends the
  // session: a client sends each frame whole and then waits for its answer.
  std::chrono::milliseconds secureFrameQuiet{5000};
  // Receives the listener's log lines (connections, logins, failures; never a secret). Called
  // from connection threads; unset drops them.
  std::function<void(const std::string&)> log;
};

}  // namespace storage_service::control
