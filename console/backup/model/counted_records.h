#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/backup/client/wire_bytes.h"

// The lists that the backup server sends as an unsigned 32-bit count at 0 followed by that many
// packed records of one kind from 4 (the client list, an agent's server list).
namespace backup_lists {

// Offset of the first record.
inline constexpr std::size_t kRecordsOffset = 4;

// Whether the payload holds its count and every record the count announces.
bool HoldsCountedRecords(backup_wire::Bytes payload, std::size_t recordSize);

// Writes the information line that drops a list whose payload does not hold what it announces:
// "<what> dropped: count N needs M bytes, S received".
void LogShortList(const char* what, backup_wire::Bytes payload, std::size_t recordSize);

// The records of the list in order; none, with that log line, when the payload is short.
template <class Record>
std::optional<std::vector<Record>> ReadCountedRecords(backup_wire::Bytes payload,
                                                      const char* what) {
  if (!HoldsCountedRecords(payload, Record::kSize)) {
    LogShortList(what, payload, Record::kSize);
    return std::nullopt;
  }
  const uint32_t count = backup_wire::ReadU32(payload, 0);
  std::vector<Record> records(count);
  for (uint32_t i = 0; i < count; ++i)
    records[i].Assign(payload.subspan(kRecordsOffset + std::size_t{i} * Record::kSize));
  return records;
}

}  // namespace backup_lists
