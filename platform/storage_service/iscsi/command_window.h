// The command numbering window of one session: ExpCmdSN and MaxCmdSN.
//
// The window admits at most `size` commands in flight: MaxCmdSN = ExpCmdSN + size - 1 - the
// commands received and not yet completed, which never decreases. The receive thread admits
// and advances; any thread releases and stamps, so the state is one atomic word.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/storage_service/iscsi/pdu_layout.h"

namespace storage_service::iscsi {

class CommandWindow {
 public:
  explicit CommandWindow(uint32_t size) : size_(size) {}
  CommandWindow(const CommandWindow&) = delete;
  CommandWindow& operator=(const CommandWindow&) = delete;

  // Starts numbering at the CmdSN of the first login request.
  void Reset(uint32_t expected) { state_.store(uint64_t(expected) << 32); }

  enum class Position { kExpected, kAhead, kOutside };
  // Where a non-immediate command's CmdSN falls.
  Position Classify(uint32_t cmd_sn) const {
    const uint64_t state = state_.load();
    const uint32_t expected = uint32_t(state >> 32);
    if (cmd_sn == expected) return Position::kExpected;
    if (SerialLess(expected, cmd_sn) && SerialLessOrEqual(cmd_sn, MaxCmdSn(state)))
      return Position::kAhead;
    return Position::kOutside;
  }

  // Takes the expected command: ExpCmdSN moves on; a command that stays in flight until it
  // completes is counted until Release.
  void Advance(bool in_flight) {
    state_.fetch_add((uint64_t(1) << 32) + (in_flight ? 1 : 0));
  }
  void Release() { state_.fetch_sub(1); }

  uint32_t expected() const { return uint32_t(state_.load() >> 32); }

  // Writes ExpCmdSN and MaxCmdSN into a target PDU header.
  void Stamp(uint8_t* header) const {
    const uint64_t state = state_.load();
    Store32(header + numbering::kExpCmdSn, uint32_t(state >> 32));
    Store32(header + numbering::kMaxCmdSn, MaxCmdSn(state));
  }

 private:
  uint32_t MaxCmdSn(uint64_t state) const {
    const uint32_t in_flight = uint32_t(state);
    const uint32_t room = in_flight < size_ ? size_ - in_flight : 0;
    return uint32_t(state >> 32) + room - 1;
  }

  const uint32_t size_;
  std::atomic<uint64_t> state_{0};  // ExpCmdSN in the high half, commands in flight in the low
};

}  // namespace storage_service::iscsi
