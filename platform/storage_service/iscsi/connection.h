// One initiator connection and the session it carries (one connection per session): login,
// then the full feature phase with SCSI commands, data transfer, task management, text,
// NOP and logout.
//
// A connection runs on a receive thread of its own (Start) and ends by itself when the peer
// leaves, a PDU is malformed, its login outlasts the settings' login time limit (counted from
// the accept), or RequestClose is called from any thread. Its tasks complete
// from any thread through CompleteTask. It is destroyed by its own thread once every task
// handed to a backend has completed.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/storage_service/iscsi/command_window.h"
#include "platform/storage_service/iscsi/lun_backend.h"
#include "platform/storage_service/iscsi/negotiation.h"
#include "platform/storage_service/iscsi/pdu_reader.h"
#include "platform/storage_service/iscsi/pdu_writer.h"
#include "platform/storage_service/iscsi/target_catalogue.h"
#include "platform/storage_service/iscsi/target_engine.h"
#include "platform/storage_service/iscsi/tcp_socket.h"

namespace storage_service {
class GuessPacing;
}

namespace storage_service::iscsi {

class SessionRegistry;
class Task;
struct ScsiResult;
struct TargetAnswer;

class Connection;

// What an accepted connection shares with the listener that took it: the listener may ask it to
// close at any time, also before its thread has run, and learns from it when its session logs
// in. Thread-safe.
class ConnectionHandle {
 public:
  // `logged_in` is asked once, when a login to a target is about to be admitted: false (with
  // the reason) refuses the login.
  explicit ConnectionHandle(std::function<bool(std::string* why)> logged_in)
      : logged_in_(std::move(logged_in)) {}
  ConnectionHandle(const ConnectionHandle&) = delete;
  ConnectionHandle& operator=(const ConnectionHandle&) = delete;

  // Ends the connection soon (at once when its thread has not taken it yet).
  void Close();

 private:
  friend class Connection;
  void Bind(Connection* connection);  // the connection's thread has taken it
  void Unbind();                      // the connection is about to go

  const std::function<bool(std::string* why)> logged_in_;
  std::mutex lock_;
  Connection* connection_ = nullptr;  // guarded by lock_
  bool closed_ = false;               // guarded by lock_
};

class Connection {
 public:
  // Takes the accepted socket and serves it on a new detached thread, which calls `ended`
  // (from that thread) just before it lets the registry's CloseAllAndWait return. False, with
  // the socket closed and `ended` not called, when the thread cannot be made.
  static bool Start(int fd, TargetCatalogue& catalogue, const EngineSettings& settings,
                    SessionRegistry& registry, GuessPacing& pacing,
                    std::shared_ptr<ConnectionHandle> handle, std::function<void()> ended);

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Ends the connection soon; safe from any thread while the connection is registered.
  void RequestClose();

  // A task's end, from the backend's thread (or any other).
  void CompleteTask(Task& task, const ScsiResult& result);
  // The writer is done with the response of a task that carried data (from the writer's thread,
  // or the one that queued it).
  void ResponseSent(Task& task);

  // Aborts the commands of `lun` that are with a backend, for a reset that another session
  // asked for: each ends as an aborted task does after a LUN reset (without a response, its
  // backend told), and is not waited for, since the caller may be one of the backends that
  // hold them. Commands still receiving their data are left to run. Safe from any thread while
  // the connection is registered; returns how many it aborted.
  size_t AbortLunTasksForOtherSession(uint64_t lun);

 private:
  Connection(int fd, TargetCatalogue& catalogue, const EngineSettings& settings,
             SessionRegistry& registry, GuessPacing& pacing);

  // Life cycle (connection.cpp).
  void Serve();
  bool LoginPhase();
  bool Admit(class LoginExchange& exchange, OutgoingPdu* response);
  void FullFeaturePhase();
  void Teardown();
  void Log(LogSeverity severity, const std::string& line) const;

  // Reading PDUs.
  struct Pdu {
    uint8_t header[kBhsLength];
    uint32_t ahs_length;
    uint32_t data_length;
  };
  bool ReadHeader(Pdu* pdu);
  enum class DataRead { kRead, kDigestError, kLost };
  // Reads the data segment with its padding and digest into `destination`; kDigestError when
  // all of it arrived but the digest does not match, kLost when the connection failed.
  DataRead ReadDataChecked(const Pdu& pdu, uint8_t* destination);
  // ReadDataChecked, with a digest error closing the connection (logged): true when read.
  bool ReadData(const Pdu& pdu, uint8_t* destination);
  bool SkipData(const Pdu& pdu);
  bool ReadSegment(const Pdu& pdu);  // into segment_
  // Skips the PDU's data segment and answers the PDU with a Reject.
  bool Reject(const Pdu& pdu, uint8_t reason);
  // Answers a PDU whose data segment has been consumed with a Reject.
  bool SendReject(const Pdu& pdu, uint8_t reason);

  // SCSI commands and data (connection_commands.cpp).
  bool HandleCommand(const Pdu& pdu);
  bool HandleDataOut(const Pdu& pdu);
  Task* AllocateTask();
  void ReleaseTask(Task& task);
  void AdmitHeldTasks();
  void StartDataPhase(Task& task);
  void SendReadyToTransfer(Task& task);
  void Dispatch(Task& task);
  void CompleteWithAnswer(Task& task, const TargetAnswer& answer);
  LunBackend* FindBackend(uint64_t lun) const;
  Task* FindTaskForData(uint32_t task_tag, uint32_t transfer_tag);

  // Management, text, NOP and logout (connection_management.cpp).
  bool HandleNopOut(const Pdu& pdu);
  bool HandleTaskManagement(const Pdu& pdu);
  bool HandleText(const Pdu& pdu);
  bool HandleLogout(const Pdu& pdu);
  // Takes the number of a request that is not a SCSI command; false when it is outside the
  // window (a duplicate, dropped).
  bool TakeCommandNumber(const Pdu& pdu, uint32_t cmd_sn);
  // Counts `cmd_sn` as received without a task to wait for: at once when the window expects it,
  // when the gap before it closes when it is ahead, not at all when it is behind.
  void CountReceived(uint32_t cmd_sn);
  // Whether a request ahead of the window already holds `cmd_sn` (a task waiting for its turn
  // or a number taken without one): a second request with it is a duplicate.
  bool NumberHeldAhead(uint32_t cmd_sn) const;
  // Aborts the tasks that match and waits until none of them is with a backend any more.
  void AbortTasks(const std::function<bool(const Task&)>& match);
  // Hands a reset to every listed backend and waits for them.
  void ResetBackends(TaskFunction function, const std::vector<const LunEntry*>& luns);
  std::string TargetAddressText() const;

  TargetCatalogue& catalogue_;
  const EngineSettings& settings_;
  SessionRegistry& registry_;
  GuessPacing& pacing_;
  std::shared_ptr<ConnectionHandle> handle_;
  TcpStream stream_;
  PduReader reader_;
  CommandWindow window_;
  PduWriter writer_;
  std::string peer_address_;
  std::string portal_address_;  // the engine's own end

  // Settled at login.
  SessionType session_type_ = SessionType::kNormal;
  SessionParameters parameters_;
  std::shared_ptr<const TargetInfo> target_;
  SessionInfo session_;
  std::vector<LunBackend*> registered_backends_;  // RegisterSession accepted
  bool header_digest_ = false;
  bool data_digest_ = false;
  bool told_of_waiting_responses_ = false;  // logged once a connection (receive thread)

  std::vector<uint8_t> segment_;  // data segments that are not task data
  std::string text_remainder_;    // SendTargets text still to send
  uint32_t text_transfer_tag_ = kReservedTag;

  // Tasks.
  std::mutex tasks_mutex_;
  std::condition_variable tasks_released_;
  std::vector<std::unique_ptr<Task>> task_storage_;
  std::vector<Task*> free_tasks_;
  uint32_t awaited_ = 0;            // tasks a management function waits for
  uint32_t next_transfer_generation_ = 1;
  std::vector<Task*> unsolicited_;  // receiving unsolicited Data-Out (receive thread)
  std::vector<Task*> held_;         // CmdSN ahead of ExpCmdSN (receive thread)
  // CmdSNs ahead of ExpCmdSN taken without a task, waiting for the gap to close (receive thread)
  std::vector<uint32_t> numbers_ahead_;
};

}  // namespace storage_service::iscsi
