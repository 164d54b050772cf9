#pragma once

#include <cstdint>
#include <string>

#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/model/backup_server.h"
#include "foundation/values/host_id/host_id.h"

// What the facade's methods share about a backup server: how a command to it is addressed and
// the address text of its identity.
namespace backup_blocking {

inline constexpr char kNoServer[] = "No backup server was given.";

// The server's connection and the console's session id with it, to `target`.
inline Addressing ServerAddressing(const BackupServer& server, uint32_t target) {
  return Addressing{server.GetConnection(), server.GetSessionID(), target};
}

// A new connection of `server` replaces the one it holds: the old one is closed first, so that
// logins tried again and again leave no connections behind (the server caps them).
inline void CloseHeldConnection(const BackupServer& server) {
  if (server.GetConnection() != 0) CloseQuarlenConnection(server.GetConnection());
}

// The identity's address, or its name when it has none.
inline std::string AddressText(const HostID& host) {
  return host.GetIPAddress().IsEmpty() ? host.GetHostName() : host.GetIPAddressText();
}

}  // namespace backup_blocking
