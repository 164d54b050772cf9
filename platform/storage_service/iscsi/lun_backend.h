// The interface between the iSCSI target engine and whatever executes SCSI commands for a LUN.
//
// The engine owns every task and its data buffer from the moment a command arrives until the
// backend completes it; a backend only borrows them. A backend is shared by every session that
// reaches its LUN, so all of its operations may be called from several connection threads at
// once, and it may complete tasks from any thread (its own worker threads included).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace storage_service::iscsi {

// Largest data transfer of one command that the engine buffers (bytes). A backend reports at
// most this in its Block Limits page; a command that asks for more is refused by the engine.
inline constexpr uint32_t kMaxTaskTransferLength = 8u * 1024 * 1024;

// Alignment of every task data buffer, so that a backend may hand it to direct I/O.
inline constexpr uint32_t kTaskBufferAlignment = 4096;

// Room for sense data that a backend may return (bytes).
inline constexpr uint32_t kMaxSenseLength = 252;

// SCSI status bytes that the engine itself gives or interprets.
inline constexpr uint8_t kScsiStatusGood = 0x00;
inline constexpr uint8_t kScsiStatusCheckCondition = 0x02;
inline constexpr uint8_t kScsiStatusBusy = 0x08;
inline constexpr uint8_t kScsiStatusReservationConflict = 0x18;
inline constexpr uint8_t kScsiStatusTaskSetFull = 0x28;
inline constexpr uint8_t kScsiStatusTaskAborted = 0x40;

// One logged-in normal session, as the backend sees it. Valid from RegisterSession until
// UnregisterSession returns; every task of the session points at the same object.
struct SessionInfo {
  uint16_t session_id = 0;          // the session's TSIH, unique among live sessions
  std::string initiator_name;       // iSCSI name the initiator logged in with
  std::string initiator_port_name;  // initiator name with ISID: "<name>,i,0x<12 hex digits>"
  std::string target_name;          // target the session is logged in to
  uint32_t initiator_ipv4 = 0;      // initiator's IPv4 address in network byte order; 0 if none
  std::string chap_user;            // the CHAP name the login proved; empty without CHAP
  bool mutual_chap = false;         // the login also proved the target to the initiator
  bool partner_link = false;        // the login proved a partner link's credentials (mutual)
};

// Direction of a command's data, seen from the initiator.
enum class DataDirection : uint8_t {
  kNone,   // no data phase
  kRead,   // device to initiator: the backend fills the buffer
  kWrite,  // initiator to device: the buffer holds everything the initiator sent
};

// What the task asks of the LUN. The values are those of the service's command record.
enum class TaskFunction : uint8_t {
  kExecute = 0,           // carry out the CDB
  kLogicalUnitReset = 2,  // LOGICAL UNIT RESET from the task set's owner
  kTargetReset = 3,       // target warm or cold reset reaching this LUN
};

// How the task is ordered among the LUN's others (SAM task attributes; untagged tasks are
// simple). The values are those of the service's command record.
enum class TaskAttribute : uint8_t {
  kSimple = 0,
  kOrdered = 1,
  kHeadOfQueue = 2,
  kAca = 3,
};

// The facts of one task. Stable from Submit until Complete.
struct ScsiCommand {
  TaskFunction function = TaskFunction::kExecute;
  uint64_t lun = 0;                    // LUN number in flat addressing (0..16383)
  std::span<const uint8_t> cdb;        // 6 to 16 bytes; empty for the reset functions
  DataDirection direction = DataDirection::kNone;
  uint32_t expected_length = 0;        // expected data transfer length from the initiator
  // kRead: expected_length bytes to fill; kWrite: the expected_length bytes that arrived;
  // kNone: empty. Aligned to kTaskBufferAlignment.
  std::span<uint8_t> buffer;
  const SessionInfo* session = nullptr;  // never null for commands of a session
  uint32_t task_tag = 0;                 // initiator task tag, unique among the session's tasks
  TaskAttribute attribute = TaskAttribute::kSimple;
};

// The outcome of one task, given to ScsiTask::Complete.
struct ScsiResult {
  uint8_t status = kScsiStatusGood;
  // Fixed or descriptor format sense data (copied by Complete); empty unless CHECK CONDITION.
  std::span<const uint8_t> sense;
  // Bytes that the command moves by its own CDB (for a read, the bytes placed at the start of
  // the buffer). More than the buffer is an overflow, less an underflow: the engine reports the
  // residual to the initiator and never sends more than the buffer holds.
  uint32_t transfer_length = 0;
};

// A task handed to a backend. Owned by the engine.
class ScsiTask {
 public:
  ScsiTask(const ScsiTask&) = delete;
  ScsiTask& operator=(const ScsiTask&) = delete;

  virtual const ScsiCommand& command() const = 0;

  // Ends the task: must be called exactly once per Submit, from any thread, possibly before
  // Submit returns. The task and its buffer must not be touched afterwards.
  virtual void Complete(const ScsiResult& result) = 0;

 protected:
  ScsiTask() = default;
  ~ScsiTask() = default;
};

// What executes the commands of one LUN. Owned by the host (through the target catalogue);
// must outlive every session that uses it. All operations may be called from any thread.
class LunBackend {
 public:
  virtual ~LunBackend() = default;

  // A normal session that may address this LUN has logged in. Returns 0 to accept it, or a
  // non-zero code (the device's reason) to refuse it: the login then fails as "service
  // unavailable", so that the initiator tries again later.
  virtual uint32_t RegisterSession(const SessionInfo& session) = 0;

  // The session has ended; no task of it is in flight any more.
  virtual void UnregisterSession(const SessionInfo& session) = 0;

  // Starts a task (any TaskFunction). The backend completes it through task.Complete.
  virtual void Submit(ScsiTask& task) = 0;

  // The initiator has aborted a submitted task. A hint: the backend may finish it early; it
  // still completes through Complete, whose result the engine then drops. The task may be
  // completing on another thread at the same moment: a backend ignores a task it no longer
  // holds. The default lets the task run to its end.
  virtual void Abort(ScsiTask& task) { (void)task; }
};

}  // namespace storage_service::iscsi
