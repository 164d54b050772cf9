// A task as the iSCSI engine hands it to a LUN backend, with its outcome kept for the test, and
// the 10-byte read and write CDBs the tests send.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace storage_service {

// A task as the iSCSI engine hands it to a backend, with its outcome kept for the test.
class EngineTask final : public iscsi::ScsiTask {
 public:
  EngineTask(std::vector<uint8_t> cdb, iscsi::DataDirection direction, std::vector<uint8_t> buffer,
             const iscsi::SessionInfo* session = nullptr,
             iscsi::TaskAttribute attribute = iscsi::TaskAttribute::kSimple)
      : cdb_(std::move(cdb)), buffer_(std::move(buffer)) {
    command_.attribute = attribute;
    command_.cdb = cdb_;
    command_.direction = direction;
    command_.expected_length = uint32_t(buffer_.size());
    command_.buffer = buffer_;
    command_.session = session;
  }
  const iscsi::ScsiCommand& command() const override { return command_; }
  void Complete(const iscsi::ScsiResult& result) override {
    status = result.status;
    sense.assign(result.sense.begin(), result.sense.end());
    transfer_length = result.transfer_length;
    done_.Set();
  }
  void Wait() { ASSERT_EQ(os::WaitForOne(done_, os::kInfinite), os::kWaitObject0); }
  // Whether the task ended within `milliseconds`.
  bool WaitFor(uint32_t milliseconds) { return os::WaitForOne(done_, milliseconds) == os::kWaitObject0; }
  ssc::SenseCode sense_code() const {
    return sense.size() >= 14 ? ssc::SenseCode{uint8_t(sense[2] & 0xF), sense[12], sense[13]}
                              : ssc::SenseCode{0, 0, 0};
  }

  std::vector<uint8_t> cdb_;
  std::vector<uint8_t> buffer_;
  uint8_t status = 0xFF;
  std::vector<uint8_t> sense;
  uint32_t transfer_length = 0;

 private:
  iscsi::ScsiCommand command_;
  os::Event done_{os::EventReset::kManual, false};
};

// READ(10) or WRITE(10) of `blocks` blocks at `lba`, with its group number.
inline std::vector<uint8_t> Rw10(uint8_t opcode, uint32_t lba, uint16_t blocks, uint8_t group = 0) {
  return {opcode, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), group,
          uint8_t(blocks >> 8), uint8_t(blocks), 0};
}

}  // namespace storage_service
