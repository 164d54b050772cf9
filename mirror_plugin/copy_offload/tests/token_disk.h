// The token tests' device: the scripted in-memory disk with the EUI-64 descriptor that tokens
// name, which tells when a command that a worker completes has come back, and can hold its
// READ(16)s (the token reads) until the test lets them go.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/filters/tests/scripted_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane::testing {

class TokenDisk final : public ScriptedExecutor {
 public:
  explicit TokenDisk(uint64_t blocks = 1024) : ScriptedExecutor(blocks) { descriptor_type = 2; }
  bool execScsiCommand(ssc::LUMIVANE_SCSI_COMMAND* command) override {
    if (command->m_Cdb[0] == 0x88 && hold_reads.load()) {
      read_held.Set();
      os::WaitForOne(reads_released, 30000);
    }
    return ScriptedExecutor::execScsiCommand(command);
  }
  bool onSscCompleted(ssc::LUMIVANE_SCSI_COMMAND*) override {
    completed.Set();
    return true;
  }
  // Waits for the worker's completion of a command; false after 30 s.
  bool AwaitCompletion() {
    const bool came = os::WaitForOne(completed, 30000) == os::kWaitObject0;
    completed.Reset();
    return came;
  }
  void Fill(uint64_t lba, uint32_t blocks, uint8_t seed) {
    for (uint32_t b = 0; b < blocks; ++b) std::memset(Block(lba + b), seed + b, kBlock);
  }
  os::Event completed{os::EventReset::kManual, false};
  std::atomic<bool> hold_reads{false};
  os::Event read_held{os::EventReset::kManual, false};
  os::Event reads_released{os::EventReset::kManual, false};
};

// The service's block, zero-filled as the service hands it out.
struct ManagerBlock {
  ManagerBlock() : bytes(std::aligned_alloc(ssc::kCopyManagerAlignment, ssc::kCopyManagerSize)) {
    std::memset(bytes, 0, ssc::kCopyManagerSize);
  }
  ~ManagerBlock() { std::free(bytes); }
  CCopyManager* manager() { return CCopyManager::InBlock(bytes); }
  void* bytes;
};

// One client command with its own buffers.
struct TokenCommand {
  TokenCommand(uint8_t opcode, uint8_t action, uint32_t list_id, std::vector<uint8_t> data_out,
               uint32_t data_in = 0) : data(std::move(data_out)) {
    const bool in = data_in != 0;
    if (in) data.assign(data_in, 0);
    InitFilterCommand(&record, 16, in ? ssc::kDataIn : ssc::kDataOut,
                      data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()),
                      sense, sizeof sense);
    record.m_Cdb[0] = opcode;
    record.m_Cdb[1] = action;
    if (opcode == 0x83) {
      PutBigEndian(record.m_Cdb + 6, list_id, 4);
      PutBigEndian(record.m_Cdb + 10, data.size(), 4);
    } else {
      PutBigEndian(record.m_Cdb + 2, list_id, 4);
      PutBigEndian(record.m_Cdb + 10, data_in, 4);
    }
  }
  uint8_t key() const { return sense[2] & 0x0F; }
  uint8_t asc() const { return sense[12]; }
  uint8_t ascq() const { return sense[13]; }
  std::vector<uint8_t> data;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND record;
};

struct Range {
  uint64_t lba;
  uint32_t blocks;
};

// A POPULATE TOKEN parameter list.
inline std::vector<uint8_t> PopulateList(std::vector<Range> ranges, bool immed = false,
                                         uint32_t timeout = 0) {
  std::vector<uint8_t> list(16 + 16 * ranges.size(), 0);
  PutBigEndian(list.data(), list.size() - 2, 2);
  list[2] = immed ? 0x01 : 0x00;
  PutBigEndian(list.data() + 4, timeout, 4);
  PutBigEndian(list.data() + 14, 16 * ranges.size(), 2);
  for (size_t i = 0; i < ranges.size(); ++i) {
    PutBigEndian(list.data() + 16 + 16 * i, ranges[i].lba, 8);
    PutBigEndian(list.data() + 24 + 16 * i, ranges[i].blocks, 4);
  }
  return list;
}

// A WRITE USING TOKEN parameter list.
inline std::vector<uint8_t> WriteList(const uint8_t* token, std::vector<Range> ranges,
                                      uint64_t offset = 0, bool del_tkn = false) {
  std::vector<uint8_t> list(536 + 16 * ranges.size(), 0);
  PutBigEndian(list.data(), list.size() - 2, 2);
  list[2] = del_tkn ? 0x02 : 0x00;
  PutBigEndian(list.data() + 8, offset, 8);
  std::memcpy(list.data() + 16, token, 512);
  PutBigEndian(list.data() + 534, 16 * ranges.size(), 2);
  for (size_t i = 0; i < ranges.size(); ++i) {
    PutBigEndian(list.data() + 536 + 16 * i, ranges[i].lba, 8);
    PutBigEndian(list.data() + 544 + 16 * i, ranges[i].blocks, 4);
  }
  return list;
}

// The block device zero token of `bytes` bytes.
inline std::vector<uint8_t> ZeroToken(uint64_t bytes) {
  std::vector<uint8_t> token(512, 0);
  PutBigEndian(token.data(), 0xFFFF0001u, 4);
  PutBigEndian(token.data() + 6, 0x1F8, 2);
  PutBigEndian(token.data() + 48, bytes, 8);
  return token;
}

}  // namespace duplane::testing
