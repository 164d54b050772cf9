// A scripted underlying storage for the tests of the mirrored device's snapshots: its control
// requests answer from the test's function and are recorded, and so are its commands.
// One per test, reached through g_snapshot_storage; the test's thread scripts it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/core/tests/synchronized_routine.h"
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

// A command that reached the storage: its CDB and what its data buffer held (whether it held
// only zeros, also when the data itself is not kept).
struct SnapshotCommand {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;
  bool zeros = true;
};

struct SnapshotStorage {
  SnapshotStorageScript script;
  std::vector<ssc::Pairs> requests;
  std::vector<SnapshotCommand> commands;
  uint8_t command_status = 0;  // GOOD
  std::vector<uint8_t> command_sense;  // written into the command's sense buffer when not empty
  bool keep_data = true;               // false: the commands' data is not kept, only judged
  std::vector<uint8_t> buffer;  // the one command buffer the storage lends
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

// The commands' entry points: a command gets a buffer of its transfer length, is recorded with
// what its buffer holds and ends with the storage's command status.
inline uint32_t SnapshotStorageDispatch(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command,
                                        ssc::CompletionRoutine routine, void* context) {
  SnapshotCommand arrived{std::vector<uint8_t>(command->m_Cdb, command->m_Cdb + 16), {}};
  if (command->m_DataBuffers.Count > 0) {
    const ssc::BufferDescriptor& buffer = command->m_DataBuffers.Buffers[0];
    const auto* data = static_cast<const uint8_t*>(buffer.Ptr);
    arrived.zeros = std::all_of(data, data + buffer.Size, [](uint8_t byte) { return byte == 0; });
    if (g_snapshot_storage->keep_data) arrived.data.assign(data, data + buffer.Size);
  }
  g_snapshot_storage->commands.push_back(arrived);
  command->m_ScsiStatus = g_snapshot_storage->command_status;
  const std::vector<uint8_t>& sense = g_snapshot_storage->command_sense;
  if (!sense.empty() && command->m_SenseInfoBuffer != nullptr) {
    std::memcpy(command->m_SenseInfoBuffer, sense.data(),
                std::min<size_t>(sense.size(), command->m_SenseInfoBufferLength));
  }
  routine(context);
  return ssc::kStatusSuccess;
}
inline uint32_t SnapshotStoragePrepare(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command) {
  g_snapshot_storage->buffer.assign(command->m_DataTransferLength, 0);
  command->m_InlineBuffer = {command->m_DataTransferLength, ssc::kBufferOwnedByPlugin,
                             g_snapshot_storage->buffer.data()};
  command->m_DataBuffers.Count = 1;
  command->m_DataBuffers.Buffers = &command->m_InlineBuffer;
  return ssc::kStatusSuccess;
}
inline uint32_t SnapshotStorageCompleted(ssc::DeviceHandle, ssc::LUMIVANE_SCSI_COMMAND* command) {
  command->m_DataBuffers.Count = 0;
  command->m_DataBuffers.Buffers = nullptr;
  return ssc::kStatusSuccess;
}

inline uint32_t SnapshotStorageService(void*, uint32_t code, const void* input, uint32_t length,
                                       void*, uint32_t, uint32_t*) {
  return code == ssc::LV_CALLBACK_SYNCHRONIZE ? StartSynchronizedRoutine(input, length) : 0;
}

// The interface record of the scripted storage.
inline ssc::StorageDeviceInterface SnapshotStorageRecord(SnapshotStorage* storage) {
  ssc::StorageDeviceInterface record{};
  record.Size = ssc::kStorageInterfaceSize;
  record.m_hDevice = storage;
  record.m_funcSscPort_ControlRequest = &SnapshotStorageControl;
  record.m_funcSscPort_Dispatch = &SnapshotStorageDispatch;
  record.m_funcSscPort_Prepare = &SnapshotStoragePrepare;
  record.m_funcSscPort_CommandCompleted = &SnapshotStorageCompleted;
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
