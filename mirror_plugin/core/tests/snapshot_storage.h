// A scripted underlying storage for the tests of the mirrored device's snapshots: its control
// requests answer from the test's function and are recorded; its commands are never reached.
// One per test, reached through g_snapshot_storage; the test's thread scripts it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mirror_plugin/core/task_objects.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"
#include "platform/storage_service/plugin_api/storage_interface.h"

namespace duplane::testing {

// Answers one request: the status, with `answer` written when it is success; `needed` asks for
// a larger buffer (answered as STATUS_BUFFER_TOO_SMALL while the offered one is smaller).
struct SnapshotStorageAnswer {
  ssc::Pairs pairs;
  ssc::Status status = ssc::kStatusSuccess;
  uint32_t needed = 0;
};
using SnapshotStorageScript = std::function<SnapshotStorageAnswer(const ssc::Pairs& request)>;

struct SnapshotStorage {
  SnapshotStorageScript script;
  std::vector<ssc::Pairs> requests;
};
inline SnapshotStorage* g_snapshot_storage = nullptr;

inline uint32_t SnapshotStorageControl(ssc::DeviceHandle, const ssc::NameValuePair* pairs,
                                uint32_t count, void* answer, uint32_t* size) {
  ssc::Pairs request;
  for (uint32_t i = 0; i < count; ++i) {
    request.emplace_back(pairs[i].name, pairs[i].value != nullptr ? pairs[i].value : "");
  }
  g_snapshot_storage->requests.push_back(request);
  const SnapshotStorageAnswer reply = g_snapshot_storage->script(request);
  if (reply.status != ssc::kStatusSuccess) return reply.status;
  if (reply.needed > *size) {
    *size = reply.needed;
    return ssc::kStatusBufferTooSmall;
  }
  return ssc::WriteAnswer(reply.pairs, answer, size);
}

// The commands' entry points, which no snapshot operation reaches.
inline uint32_t SnapshotStorageNoDispatch(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND*,
                                   ssc::CompletionRoutine, void*) {
  ADD_FAILURE() << "a snapshot operation dispatched a command";
  return ssc::kStatusNotImplemented;
}
inline uint32_t SnapshotStorageNoBuffer(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND*) {
  ADD_FAILURE() << "a snapshot operation prepared a command";
  return ssc::kStatusNotImplemented;
}

inline uint32_t SnapshotStorageService(void*, uint32_t, const void*, uint32_t, void*, uint32_t,
                                uint32_t*) {
  return 0;
}

// The interface record of the scripted storage.
inline ssc::StorageDeviceInterface SnapshotStorageRecord(SnapshotStorage* storage) {
  ssc::StorageDeviceInterface record{};
  record.Size = ssc::kStorageInterfaceSize;
  record.m_hDevice = storage;
  record.m_funcSscPort_ControlRequest = &SnapshotStorageControl;
  record.m_funcSscPort_Dispatch = &SnapshotStorageNoDispatch;
  record.m_funcSscPort_Prepare = &SnapshotStorageNoBuffer;
  record.m_funcSscPort_CommandCompleted = &SnapshotStorageNoBuffer;
  return record;
}

// The list answer of `snapshots`, each as its "SnapshotOffset" value.
inline ssc::Pairs ListOf(const std::vector<std::string>& offsets) {
  ssc::Pairs pairs{{"GetSnapshotsList", "Completed"}};
  for (size_t i = 0; i < offsets.size(); ++i) {
    pairs.emplace_back("id", std::to_string(i));
    pairs.emplace_back("SnapshotOffset", offsets[i]);
  }
  return pairs;
}

inline std::string Offset(uint32_t internal_id, uint32_t sync_id, uint32_t type) {
  return std::to_string(internal_id) + ":" + std::to_string(SnapshotUniqueId(sync_id, type));
}

inline std::string ValueOf(const ssc::Pairs& request, const char* name) {
  for (const auto& [key, value] : request) {
    if (key == name) return value;
  }
  return "<absent>";
}

}  // namespace duplane::testing
