// One SCSI task of a connection, as the engine tracks it from its Command PDU to its
// response. Owned by its connection (kept in the connection's pool and reused); the data-phase
// fields are touched by the connection's receive thread only, the shared state under the
// connection's task lock.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <vector>

#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/iscsi/pdu_writer.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace storage_service::iscsi {

class Connection;

// A data buffer aligned to kTaskBufferAlignment, kept by a task across reuses.
class TaskBuffer {
 public:
  // Makes room for length bytes; false when memory is short.
  bool Reserve(uint32_t length);
  // Gives back a large buffer so that idle tasks do not pin memory.
  void Trim();
  uint8_t* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> bytes_;
  uint32_t capacity_ = 0;
};

// One outstanding R2T: the burst of data it asked for and how far it has come.
struct Burst {
  uint32_t next_offset = 0;
  uint32_t end = 0;
  uint32_t next_data_sn = 0;
};
inline constexpr uint32_t kMaxOutstandingR2tLimit = 8;

// A task whose response carries data is released once the writer is done with its Data-In
// (Sent), which went out of its buffer without a copy; any other once its response is queued.
class Task final : public ScsiTask, public SentNotice {
 public:
  Task(Connection& connection, uint32_t slot) : connection_(connection), slot_(slot) {}

  // Clears what the previous command left, for a new command (receive thread).
  void Reset();

  const ScsiCommand& command() const override { return command_; }
  void Complete(const ScsiResult& result) override;
  void Sent() override;
  // Makes room for the PDUs of a response of up to `length` bytes of data in segments of at
  // most `segment` bytes and bursts of `burst`; false when memory is short.
  bool ReserveResponse(uint32_t length, uint32_t segment, uint32_t burst);
  // Lets go of the response's PDUs, keeping room for an ordinary one.
  void TrimResponse();

  enum class State : uint8_t {
    kReceiving,   // command arrived, data still coming or waiting for its CmdSN
    kSubmitted,   // with the backend
    kResponding,  // response being sent
  };

  Connection& connection_;
  ScsiCommand command_;
  TaskBuffer buffer_;
  std::array<uint8_t, 16> cdb_{};
  uint8_t lun_field_[8] = {};
  LunBackend* backend_ = nullptr;
  const uint32_t slot_;         // index in the connection's task storage; low half of the TTT
  uint32_t transfer_tag_ = 0;  // TTT of this task's R2Ts
  uint32_t cmd_sn_ = 0;
  bool immediate_ = false;
  bool counted_ = false;       // holds a place in the command window until released

  // Data-out progress (receive thread only).
  uint32_t received_ = 0;
  uint32_t unsolicited_end_ = 0;
  uint32_t next_unsolicited_data_sn_ = 0;
  bool awaiting_unsolicited_ = false;
  bool held_ = false;  // CmdSN ahead of the window: waits for its turn
  uint32_t next_r2t_offset_ = 0;
  uint32_t next_r2t_sn_ = 0;
  std::array<Burst, kMaxOutstandingR2tLimit> bursts_{};
  uint32_t burst_count_ = 0;
  // Why the task fails once its data is in, decided before or during the data phase (the data
  // from then on is read and dropped).
  std::optional<ssc::SenseCode> refusal_;

  // Shared state (connection's task lock).
  bool live_ = false;  // allocated to a command
  State state_ = State::kReceiving;
  bool aborted_ = false;
  bool awaited_ = false;  // a task management function or logout waits for its release
  // Held by an abort from another session's thread while it hands the task to the backend: a
  // task released meanwhile is kept out of the free list (parked) until the last hold ends.
  uint32_t holds_ = 0;
  bool parked_ = false;

  // Room for a SCSI Response data segment: sense length and sense data.
  std::array<uint8_t, 2 + kMaxSenseLength> response_data_{};
  // The Data-In PDUs of the response (with its SCSI Response when sense data goes with them),
  // kept until the writer has sent them.
  std::vector<OutgoingPdu> response_pdus_;
};

}  // namespace storage_service::iscsi
