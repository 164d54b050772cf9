/*
 * Checks that the record count at the start of a list payload fits the bytes received, and logs
 * the lists that fail.
 */
#include "console/backup/model/counted_records.h"

#include "console/services/log_manager.h"

namespace backup_lists {

bool HoldsCountedRecords(backup_wire::Bytes payload, std::size_t recordSize) {
  // Keeps the subtraction below from wrapping. Bytes after the last record are allowed: 10 records
  // of 88 bytes need at least 880 after kRecordsOffset.
  if (payload.size() < kRecordsOffset) return false;
  const uint64_t count = backup_wire::ReadU32(payload, 0);
  // 64-bit arithmetic: a count near 2^32 times a record size does not wrap.
  return count * recordSize <= payload.size() - kRecordsOffset;
}

void LogShortList(const char* what, backup_wire::Bytes payload, std::size_t recordSize) {
  const uint64_t count = backup_wire::ReadU32(payload, 0);
  GetLogManager().LogInfo("%s dropped: count %llu needs %llu bytes, %zu received", what,
                          static_cast<unsigned long long>(count),
                          static_cast<unsigned long long>(kRecordsOffset + count * recordSize),
                          payload.size());
}

}  // namespace backup_lists
