// One logged-in iSCSI connection of an initiator, over libiscsi: SCSI requests in flight from
// any number of threads, their cancellation and time-outs, and the servicing of the network by
// whichever thread drives the connection.
//
// Threads: Open and the destructor belong to the owner and run alone. Submit, Cancel,
// Outstanding, IsLost and Wake may be called from any thread at any time; Service and Close
// from one thread at a time (the connection's driver). The libiscsi context is touched only
// under the connection's lock, so no two threads ever drive it at once. A completion runs
// without that lock, exactly once per successful Submit, on the thread whose call found the
// request finished: usually the driver in Service, sometimes a submitter or a canceller.
//
// Failures never throw; a lost connection stays lost (open a new one to reconnect).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/iscsi/common/login_settings.h"
#include "platform/iscsi/common/pass_through.h"
#include "platform/os/error.h"
#include "platform/os/send_batch.h"

struct iscsi_context;
struct scsi_task;

namespace initiator {

class LoginAbort;

// A request on its way through a connection. The owner keeps it (and its pass-through
// request with the data buffer) alive from Submit until Completed has been called, or until a
// Cancel that returned true.
class PendingRequest {
 public:
  explicit PendingRequest(ScsiPassThroughRequest* request) : request_(request) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  ScsiPassThroughRequest* request() const { return request_; }

  // The request has finished: kErrorSuccess with the SCSI status, sense and transferred length
  // in the request; or kErrorConnectionLost (the connection broke), kErrorTimeout (its own
  // time-out ran out and it was aborted at the target), kErrorOperationAborted (the connection
  // was closed), kErrorGenFailure (libiscsi refused it). The connection no longer touches the
  // request or this object once this is called; the owner may free both inside it.
  virtual void Completed(os::ErrorCode status) = 0;

 protected:
  ~PendingRequest() = default;

 private:
  ScsiPassThroughRequest* request_;
};

// A target found by SendTargets, with the portals it listed ("address:port,tag" as sent).
struct DiscoveredTarget {
  std::string name;
  std::vector<std::string> portals;
};

class Connection : private os::HeldSends, public std::enable_shared_from_this<Connection> {
 public:
  // How long nothing may come from the target while the abort of a task given up on (timed
  // out or cancelled) waits for its answer before the connection ends with a reset.
  static constexpr uint32_t kAbortAnswerMs = 1000;
  // How long Service leaves requests that a thread's send batch holds back to that batch,
  // which writes them with the others it holds, before writing them itself: the holding thread
  // sends before it waits, so this only bounds a thread that went on with work at hand.
  static constexpr uint32_t kHeldGraceMs = 5;

  // Connects from the settings' local address and logs in, within their login time-out.
  // kErrorSuccess with the connection; otherwise the reason: kErrorLogonFailure (1326) when
  // the target refused the credentials or the initiator, or failed to prove its own; a
  // Winsock code for the TCP connection (10061 refused, 10060 timed out, 10049 a local address
  // this host does not have, 11001 an unknown host); kErrorNotFound for an unknown target;
  // kErrorTimeout when the login did not finish in time; kErrorCancelled once `abort`
  // (optional, kept alive by the caller until Open returns) was aborted from another thread.
  // `reason` (optional) receives a text that names what failed, never a secret.
  static os::ErrorCode Open(const LoginSettings& settings, std::unique_ptr<Connection>* connection,
                            std::string* reason = nullptr, const LoginAbort* abort = nullptr);

  // Completes what is outstanding with kErrorOperationAborted and closes the TCP connection
  // without a logout: with a reset unless a logout (Close) was answered, so that the system
  // sends nothing of it later.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends the request to the LUN in its Lun field; `request_size` bounds where its sense area
  // may lie (CheckRequest). timeout_ms 0 waits without limit; else the
  // request is aborted at the target once it has run that long and completes with
  // kErrorTimeout; when nothing comes from the target for kAbortAnswerMs while that abort is
  // unanswered (a network that no longer carries), the connection is lost, closed with a reset
  // so that the system never sends the request later. kErrorSuccess means Completed will be called exactly once (possibly before
  // Submit returns, on this thread); any other result means it never will be:
  // kErrorInvalidParameter for a request that CheckRequest refuses or that is in flight
  // already, kErrorConnectionLost on a lost connection, kErrorOperationAborted on a closed one,
  // kErrorNotEnoughMemory. A request whose caller does not wait for it (`may_hold`) may be held
  // back by the calling thread's send batch (os::SendBatch, inside os::HeldRequests) and leave
  // with the batch's others.
  os::ErrorCode Submit(PendingRequest* pending, uint32_t timeout_ms,
                       size_t request_size = kPassThroughRequestSize, bool may_hold = false);

  // Takes a request back. True when it was in flight: it is aborted at the target (as a
  // timed-out one is, the connection lost when the abort goes unanswered) and Completed will
  // not be called. False when it was not in flight: it had completed, or its
  // completion was being delivered on another thread, in which case Cancel waits until that has
  // returned. Either way the connection no longer touches the request when Cancel returns.
  bool Cancel(PendingRequest* pending);

  // Waits up to max_wait_ms for the network, a Wake or the next time-out, then processes what
  // arrived and delivers the completions. Requests a batch holds back (Submit's `may_hold`)
  // are left to it for kHeldGraceMs; then written here. kErrorSuccess; kErrorConnectionLost once the
  // connection has broken (every outstanding request has then completed with that code);
  // kErrorOperationAborted once it is closed. Returns at once in the last two cases.
  os::ErrorCode Service(uint32_t max_wait_ms);

  // Ends a Service wait early (for instance after a Submit on another thread).
  void Wake();

  // Completes every outstanding request with kErrorOperationAborted and logs out, waiting at
  // most timeout_ms for the target's answer. Later Submits fail with kErrorOperationAborted.
  void Close(uint32_t timeout_ms);

  // SendTargets on a discovery connection: the targets the portal reports to this initiator, in
  // its order. An answer that cannot be read whole fails (kErrorInvalidData, or
  // kErrorConnectionLost when the connection broke over it).
  os::ErrorCode Discover(uint32_t timeout_ms, std::vector<DiscoveredTarget>* targets);

  // Requests submitted whose completion has not been delivered yet.
  size_t Outstanding() const;
  bool IsLost() const;
  // Why the connection broke; "" while it works.
  std::string LossReason() const;

  const Isid& isid() const { return settings_.isid; }

 private:
  struct Entry;
  // A finished request on its way to its completion.
  struct Finished {
    PendingRequest* pending;
    os::ErrorCode status;
    uint32_t thread;         // the thread that delivers it
    bool taken = false;      // in the delivery of its thread
    bool running = false;    // its Completed is being called
    bool withdrawn = false;  // cancelled by its delivering thread before its turn
  };
  using Delivery = std::vector<std::list<Finished>::iterator>;

  explicit Connection(const LoginSettings& settings);
  os::ErrorCode Login(std::string* reason, std::optional<std::string>* target_chap_name,
                      const LoginAbort* abort);
  static void OnConnected(iscsi_context* context, int status, void* data, void* self);
  static void OnLoggedIn(iscsi_context* context, int status, void* data, void* self);
  static void OnTaskDone(iscsi_context* context, int status, void* data, void* entry);
  static void OnDiscovered(iscsi_context* context, int status, void* data, void* self);
  static void OnLoggedOut(iscsi_context* context, int status, void* data, void* self);
  static void OnAbortAnswered(iscsi_context* context, int status, void* data, void* self);

  // With lock_ held.
  void FinishEntry(Entry* entry, int libiscsi_status);
  void CancelTask(Entry* entry, bool tell_target);
  void CompleteAll();
  void MarkLost(const std::string& reason);
  void ServiceContext(short revents);
  // Writes what the context has queued, as few segments as the socket allows.
  void Flush();
  // What the calling thread's batch held back: written now (os::HeldSends).
  void SendHeld() override;
  void AbortOverdue(uint64_t now_ms);
  // Ends the connection with a reset once nothing has come from the target for kAbortAnswerMs
  // while an abort waits for its answer; SilenceEndMs is when that will be (with an abort out).
  void DropIfAbortUnanswered(uint64_t now_ms);
  uint64_t SilenceEndMs() const;
  int NextWaitMs(uint32_t max_wait_ms) const;
  Delivery TakeFinished();
  // Runs the context on this thread until `done` holds, the connection breaks, the deadline
  // passes or the login is aborted; lock_ is held on entry and on return and released while
  // waiting.
  bool RunUntil(std::unique_lock<std::mutex>& lock, const bool& done, uint64_t deadline_ms);
  // `write` false: waits for nothing to be writable (Service while a batch holds requests).
  void PollOnce(std::unique_lock<std::mutex>& lock, int timeout_ms, bool write = true);
  // Milliseconds until Service writes the requests a batch holds back; 0 when it may now (or
  // none are held).
  int HeldGraceLeftMs() const;

  // Without lock_: runs the completions, then forgets them.
  void Deliver(const Delivery& delivery);

  LoginSettings settings_;
  int wake_fd_ = -1;
  const LoginAbort* login_abort_ = nullptr;  // during Login only

  mutable std::mutex lock_;
  iscsi_context* context_ = nullptr;
  std::unordered_map<PendingRequest*, std::unique_ptr<Entry>> entries_;  // in flight
  std::list<Finished> finished_;    // finished, awaiting delivery or being delivered
  std::condition_variable delivered_;
  std::vector<scsi_task*> spent_tasks_;   // libiscsi let go of them: freed after its call
  std::vector<scsi_task*> orphan_tasks_;  // freed with the context
  std::deque<uint64_t> abort_times_;  // when the aborts not answered yet were sent, oldest first
  uint64_t last_received_ms_ = 0;     // when bytes last came from the target
  // When the oldest request a batch holds back, unwritten yet, was held (on the system's
  // monotonic clock: a bound on a real thread's delay); 0: none.
  uint64_t held_since_ms_ = 0;
  size_t outstanding_ = 0;                // submitted, Completed not yet begun
  bool connected_ = false;
  bool socket_failed_ = false;
  bool logged_in_ = false;
  bool login_answered_ = false;
  bool logout_answered_ = false;
  bool discovery_answered_ = false;
  bool discovery_read_ = false;  // the answer was read whole
  bool closing_ = false;
  bool lost_ = false;
  std::string loss_reason_;
  std::string login_error_;
  std::vector<DiscoveredTarget> discovered_;
  // Let go of first thing in the destructor, before the context goes.
  os::BatchedSender batch_{this, os::SendKind::kRequest};
};

}  // namespace initiator
