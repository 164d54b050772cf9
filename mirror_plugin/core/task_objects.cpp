/*
 * Builds snapshot records with their defaults and reads them from raw bytes. The reader lays the
 * input over such a default record, so what the input does not cover keeps its default.
 */
#include "mirror_plugin/core/task_objects.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {

SnapshotInformation NewSnapshotInformation() {
  SnapshotInformation record;
  std::memset(&record, 0, sizeof record);
  record.type = kSnapshotTypeUser;
  std::snprintf(record.creation_time, sizeof record.creation_time, "%" PRIu64, uint64_t{0});
  record.final_byte = 255;
  return record;
}

bool ReadSnapshotInformation(const void* data, size_t length, SnapshotInformation* out) {
  if (data == nullptr ||
      (length != sizeof(SnapshotInformation) && length != kSnapshotInformationOldSize)) {
    return false;
  }
  SnapshotInformation record = NewSnapshotInformation();
  // An 832-byte input ends before the last byte, which stays 255.
  std::memcpy(&record, data, length);
  *out = record;
  return true;
}

}  // namespace duplane
