#pragma once

#include <cstdint>
#include <string>

#include "console/backup/client/wire_bytes.h"

// The two entry records that recur in the backup server's messages; the model objects of a
// client or a server keep a copy of their entry. Plain values.

// BACKUP_SERVER_CLIENT_INFO (97 bytes): client type at 0 (1 storage-pool client, 2 agent), the
// client's id at 4, the online byte at 8; the rest is kept unchanged, not interpreted.
struct BACKUP_SERVER_CLIENT_INFO : backup_wire::Record<97> {
  static constexpr std::size_t kTypeOffset = 0;
  static constexpr std::size_t kIdOffset = 4;
  static constexpr std::size_t kOnlineOffset = 8;
  static constexpr uint32_t kTypeStoragePool = 1;
  static constexpr uint32_t kTypeAgent = 2;

  uint32_t GetClientType() const { return U32(kTypeOffset); }
  uint32_t GetClientID() const { return U32(kIdOffset); }
  bool IsOnline() const { return U8(kOnlineOffset) != 0; }
};

// The server-list entry (136 bytes) of an agent's server list: server type at 0 (1 Hyper-V,
// 10 ESX), name at 4 and host at 68 (64 bytes each), the connected flag at 132.
struct BackupServerListEntry : backup_wire::Record<136> {
  static constexpr std::size_t kTypeOffset = 0;
  static constexpr std::size_t kNameOffset = 4;
  static constexpr std::size_t kNameSpan = 64;
  static constexpr std::size_t kHostOffset = 68;
  static constexpr std::size_t kHostSpan = 64;
  static constexpr std::size_t kConnectedOffset = 132;
  static constexpr uint32_t kTypeHyperV = 1;
  static constexpr uint32_t kTypeEsx = 10;

  uint32_t GetServerType() const { return U32(kTypeOffset); }
  std::string GetName() const { return Text(kNameOffset, kNameSpan); }
  std::string GetHost() const { return Text(kHostOffset, kHostSpan); }
  bool IsConnected() const { return U32(kConnectedOffset) != 0; }
};
