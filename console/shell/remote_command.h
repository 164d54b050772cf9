#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ConsoleFrontController;
namespace ui {
struct CopyData;
}

// The remote command that other local processes send the console's main window as copy data
// (number field 0): little-endian, a 4-byte command (0 adds servers; others are ignored), a
// 4-byte size of the records that follow, then records of 132 bytes: the host as UTF-16 text in
// 128 bytes (ended by a zero code unit, or by the field's end), then the signed 4-byte port.
struct RemoteServerRecord {
  std::string host;  // UTF-8; invalid code units become U+FFFD
  int32_t port = 0;
};

struct RemoteCommand {
  static constexpr uint32_t kAddServers = 0;
  static constexpr std::size_t kHeaderSize = 8;
  static constexpr std::size_t kRecordSize = 132;
  static constexpr std::size_t kHostFieldSize = 128;

  uint32_t command = 0;
  uint32_t size = 0;
  // size / 132 records, but only those that lie wholly inside the message's bytes.
  std::vector<RemoteServerRecord> records;
};

// The command in `bytes`; nothing when they are too short for its header.
std::optional<RemoteCommand> ParseRemoteCommand(std::span<const uint8_t> bytes);

// The main window's handling of copy data: logs what arrived and, for an add-servers command,
// adds each record's server that the store does not hold yet (AddServerFromOutside), logging
// the empty and the known ones. The sender learns nothing per record. UI thread.
void RunRemoteCommand(ConsoleFrontController& controller, const ui::CopyData& data);
