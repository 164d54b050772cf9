#include "platform/iscsi/common/connection.h"

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <poll.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/iscsi/common/login_abort.h"
#include "platform/iscsi/common/login_failure.h"
#include "platform/iscsi/common/scsi_exchange.h"
#include "platform/iscsi/common/status_codes.h"
#include "platform/iscsi/common/tcp_connect.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace initiator {

struct Connection::Entry {
  Connection* owner;
  PendingRequest* pending;
  scsi_task* task;
  uint64_t deadline_ms;  // 0: none
  bool cancelled = false;
  bool timed_out = false;
};

namespace {

// The longest single wait of RunUntil, so that deadlines on the current clock are seen.
constexpr int kLongestRunWaitMs = 100;

// Closes the context's socket with a reset, so that the system drops what is still unsent
// instead of delivering it on its own once the network carries again: a command the caller
// gave up on (timed out, cancelled, completed as aborted) would then reach the target after
// everything the caller has done since, such as a write that replaced its blocks through
// another connection.
void DropUnsentBytes(iscsi_context* context) {
  const int fd = iscsi_get_fd(context);
  if (fd < 0) return;
  const linger reset{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

// The calling thread's id, asked of the system once per thread.
uint32_t ThisThread() {
  static thread_local const uint32_t id = os::CurrentThreadId();
  return id;
}

}  // namespace

Connection::Connection(const LoginSettings& settings) : settings_(settings) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Connection::~Connection() {
  batch_.Detach();
  std::unique_lock<std::mutex> lock(lock_);
  closing_ = true;
  CompleteAll();
  Delivery delivery = TakeFinished();
  lock.unlock();
  Deliver(delivery);
  lock.lock();
  delivered_.wait(lock, [this] { return finished_.empty(); });
  if (context_ != nullptr) {
    // An answered logout came after everything sent: nothing is left to drop.
    if (!logout_answered_) DropUnsentBytes(context_);
    iscsi_destroy_context(context_);
  }
  for (scsi_task* task : spent_tasks_) scsi_free_scsi_task(task);
  for (scsi_task* task : orphan_tasks_) scsi_free_scsi_task(task);
  if (wake_fd_ >= 0) close(wake_fd_);
}

os::ErrorCode Connection::Open(const LoginSettings& settings, std::unique_ptr<Connection>* connection,
                               std::string* reason, const LoginAbort* abort) {
  LoginSettings attempt = settings;
  // A mutual-CHAP login without the target's CHAP name first expects the target's iSCSI name,
  // then, when the target answers with another, that one: the secret is what proves the target.
  if (attempt.mutual_chap && attempt.mutual_chap->name.empty()) {
    attempt.mutual_chap->name = attempt.target_name;
  }
  std::string why;
  for (bool learned = false;; learned = true) {
    std::unique_ptr<Connection> opened(new Connection(attempt));
    std::optional<std::string> target_chap_name;
    const os::ErrorCode result = opened->Login(&why, &target_chap_name, abort);
    if (result == os::kErrorSuccess) {
      *connection = std::move(opened);
      return result;
    }
    const bool may_learn = !learned && target_chap_name && settings.mutual_chap &&
                           settings.mutual_chap->name.empty();
    if (!may_learn) {
      if (reason != nullptr) *reason = why;
      return result;
    }
    attempt.mutual_chap->name = *target_chap_name;
  }
}

os::ErrorCode Connection::Login(std::string* reason, std::optional<std::string>* target_chap_name,
                                const LoginAbort* abort) {
  const LoginSettings& s = settings_;
  const std::string portal = s.portal_address + ":" + std::to_string(s.portal_port);
  const std::string what = s.kind == SessionKind::kDiscovery
                               ? "discovery login of '" + s.initiator_name + "' at " + portal
                               : "login of '" + s.initiator_name + "' to '" + s.target_name + "' at " + portal;
  if (wake_fd_ < 0) {
    *reason = what + ": no event descriptor";
    return os::ErrorFromErrno(errno);
  }
  const uint64_t deadline = os::MonotonicMilliseconds() + s.login_timeout_ms;
  int socket_fd = -1;
  if (const os::ErrorCode connected = ConnectTcp(s.local_address, s.portal_address, s.portal_port,
                                                 deadline, &socket_fd, reason, abort);
      connected != os::kErrorSuccess) {
    *reason = what + ": " + *reason;
    return connected;
  }

  std::unique_lock<std::mutex> lock(lock_);
  // The abort belongs to the caller of Open: it is forgotten before Login returns.
  login_abort_ = abort;
  struct Forget {
    const LoginAbort*& abort;
    ~Forget() { abort = nullptr; }
  } forget{login_abort_};
  const auto aborted = [&] { return abort != nullptr && abort->IsAborted(); };
  context_ = iscsi_create_context(s.initiator_name.c_str());
  if (context_ == nullptr) {
    close(socket_fd);
    *reason = what + ": libiscsi refused the initiator name";
    return os::kErrorInvalidParameter;
  }
  if (s.kind == SessionKind::kNormal) iscsi_set_targetname(context_, s.target_name.c_str());
  iscsi_set_session_type(context_,
                         s.kind == SessionKind::kNormal ? ISCSI_SESSION_NORMAL : ISCSI_SESSION_DISCOVERY);
  iscsi_set_header_digest(context_, ISCSI_HEADER_DIGEST_NONE);
  iscsi_set_noautoreconnect(context_, 1);
  iscsi_set_isid_random(context_, s.isid.random & 0xFFFFFF, s.isid.qualifier);
  if (s.chap) {
    iscsi_set_initiator_username_pwd(context_, s.chap->name.c_str(), s.chap->secret.c_str());
    if (s.mutual_chap) {
      iscsi_set_target_username_pwd(context_, s.mutual_chap->name.c_str(), s.mutual_chap->secret.c_str());
    }
  }
  if (const os::ErrorCode handed = HandSocketToContext(context_, socket_fd, OnConnected, this, reason);
      handed != os::kErrorSuccess) {
    *reason = what + ": " + *reason;
    return handed;
  }
  if (!RunUntil(lock, connected_, deadline)) {
    *reason = what + (aborted() ? ": cancelled" : ": the connection was not accepted in time");
    return aborted() ? os::kErrorCancelled : lost_ ? kErrorConnectionLost : os::kErrorTimeout;
  }
  if (iscsi_login_async(context_, OnLoggedIn, this) != 0) {
    *reason = what + ": " + iscsi_get_error(context_);
    return os::kErrorGenFailure;
  }
  if (!RunUntil(lock, login_answered_, deadline)) {
    if (aborted()) {
      *reason = what + ": cancelled";
      return os::kErrorCancelled;
    }
    *reason = what + ": " + (lost_ ? loss_reason_ : std::string("no answer in time"));
    return lost_ ? kErrorConnectionLost : os::kErrorTimeout;
  }
  if (!logged_in_) {
    const LoginFailure failure = InterpretLoginError(login_error_);
    *target_chap_name = failure.target_chap_name;
    *reason = what + " refused: " + login_error_;
    return failure.code;
  }
  return os::kErrorSuccess;
}

void Connection::OnConnected(iscsi_context*, int status, void*, void* self) {
  auto* connection = static_cast<Connection*>(self);
  // Called once when the connection is made and again when an established one fails.
  if (status == SCSI_STATUS_GOOD && !connection->connected_) {
    connection->connected_ = true;
  } else {
    connection->socket_failed_ = true;
  }
}

void Connection::OnLoggedIn(iscsi_context* context, int status, void*, void* self) {
  auto* connection = static_cast<Connection*>(self);
  connection->login_answered_ = true;
  connection->logged_in_ = status == SCSI_STATUS_GOOD;
  // Kept now: the target may close the connection at once, and libiscsi's error text with it.
  if (!connection->logged_in_) connection->login_error_ = iscsi_get_error(context);
}

void Connection::OnLoggedOut(iscsi_context*, int, void*, void* self) {
  static_cast<Connection*>(self)->logout_answered_ = true;
}

void Connection::OnDiscovered(iscsi_context*, int status, void* data, void* self) {
  auto* connection = static_cast<Connection*>(self);
  connection->discovery_answered_ = true;
  connection->discovery_read_ = status == SCSI_STATUS_GOOD;
  if (status != SCSI_STATUS_GOOD) return;
  // libiscsi links the targets, and the portals of each, last first.
  for (auto* address = static_cast<iscsi_discovery_address*>(data); address != nullptr;
       address = address->next) {
    DiscoveredTarget target{address->target_name, {}};
    for (iscsi_target_portal* portal = address->portals; portal != nullptr; portal = portal->next) {
      target.portals.emplace_back(portal->portal);
    }
    std::reverse(target.portals.begin(), target.portals.end());
    connection->discovered_.push_back(std::move(target));
  }
  std::reverse(connection->discovered_.begin(), connection->discovered_.end());
}

void Connection::OnTaskDone(iscsi_context*, int status, void*, void* entry) {
  auto* done = static_cast<Entry*>(entry);
  done->owner->FinishEntry(done, status);
}

void Connection::FinishEntry(Entry* entry, int libiscsi_status) {
  PendingRequest* pending = entry->pending;
  if (!entry->cancelled) {
    os::ErrorCode result;
    if (IsScsiStatus(libiscsi_status)) {
      StoreOutcome(*entry->task, pending->request());
      result = os::kErrorSuccess;
    } else if (entry->timed_out || libiscsi_status == SCSI_STATUS_TIMEOUT) {
      result = os::kErrorTimeout;
    } else if (closing_) {
      result = os::kErrorOperationAborted;
    } else if (lost_ || socket_failed_ || libiscsi_status == SCSI_STATUS_CANCELLED) {
      // libiscsi cancels on its own only when the connection fails under it.
      socket_failed_ = true;
      result = kErrorConnectionLost;
    } else {
      result = os::kErrorGenFailure;
    }
    finished_.push_back(Finished{pending, result, ThisThread()});
  }
  if (entry->task != nullptr) spent_tasks_.push_back(entry->task);
  entries_.erase(pending);
}

void Connection::CancelTask(Entry* entry, bool tell_target) {
  PendingRequest* pending = entry->pending;
  scsi_task* task = entry->task;
  const uint32_t lun = task->lun, itt = task->itt, cmdsn = task->cmdsn;
  // Locally first, so that libiscsi lets go of the caller's buffers before this returns; then
  // the target, which drops the task's result.
  iscsi_scsi_cancel_task(context_, task);
  if (entries_.count(pending) != 0) {  // libiscsi no longer knew the task
    orphan_tasks_.push_back(task);
    entries_.erase(pending);
  }
  if (tell_target && logged_in_ && !lost_ && !closing_ &&
      iscsi_task_mgmt_async(context_, int(lun), ISCSI_TM_ABORT_TASK, itt, cmdsn, OnAbortAnswered, this) == 0) {
    abort_times_.push_back(os::MonotonicMilliseconds());
  }
}

void Connection::OnAbortAnswered(iscsi_context*, int, void*, void* self) {
  // Any answer will do: the target has read everything sent before it, the task included.
  auto* connection = static_cast<Connection*>(self);
  if (!connection->abort_times_.empty()) connection->abort_times_.pop_front();
}

uint64_t Connection::SilenceEndMs() const {
  // A busy target that still answers other tasks is slow, not gone: the network carries, so
  // what was sent reaches it now rather than later.
  return std::max(abort_times_.front(), last_received_ms_) + kAbortAnswerMs;
}

void Connection::DropIfAbortUnanswered(uint64_t now_ms) {
  if (abort_times_.empty() || SilenceEndMs() > now_ms || lost_) return;
  // The network no longer carries: the task given up on may still be in the system's send
  // queue, and would reach the target whenever the network carried again, after whatever the
  // caller has done since. The socket is closed now, with a reset, so that nothing of it is
  // sent; what is outstanding completes as lost.
  abort_times_.clear();
  DropUnsentBytes(context_);
  iscsi_disconnect(context_);
  MarkLost("nothing came from the target for " + std::to_string(kAbortAnswerMs) +
           " ms while an abort waited for its answer");
}

void Connection::CompleteAll() {
  if (context_ != nullptr) iscsi_scsi_cancel_all_tasks(context_);
  // Whatever libiscsi did not report is completed here; its tasks go with the context.
  while (!entries_.empty()) {
    Entry* entry = entries_.begin()->second.get();
    orphan_tasks_.push_back(entry->task);
    entry->task = nullptr;
    FinishEntry(entry, SCSI_STATUS_CANCELLED);
  }
}

void Connection::MarkLost(const std::string& reason) {
  if (lost_) return;
  lost_ = true;
  loss_reason_ = reason.empty() ? "the connection broke" : reason;
  CompleteAll();
}

void Connection::ServiceContext(short revents) {
  // libiscsi may drop a broken connection by itself (closing its socket and cancelling the
  // tasks) without saying so in its result.
  if (iscsi_service(context_, revents) < 0 || socket_failed_ || iscsi_get_fd(context_) < 0) {
    MarkLost(iscsi_get_error(context_));
  }
}

void Connection::Flush() {
  held_since_ms_ = 0;  // what stays queued waits for room in the socket, which Service sees
  if (context_ == nullptr || lost_ || !logged_in_) return;
  if (!(iscsi_which_events(context_) & POLLOUT)) return;
  // The library writes a request's header and its data in two calls, and each request on its
  // own: corked, the requests queued leave in full segments, one wake-up of the target for
  // several rather than two for each.
  const int fd = iscsi_get_fd(context_);
  int on = 1;
  const bool corked = fd >= 0 && setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on) == 0;
  ServiceContext(POLLOUT);
  if (corked && !lost_) {
    int off = 0;
    setsockopt(fd, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
  }
}

void Connection::SendHeld() {
  std::unique_lock<std::mutex> lock(lock_);
  Flush();
  const bool unsent = context_ != nullptr && !lost_ && iscsi_out_queue_length(context_) > 0;
  Delivery delivery = TakeFinished();
  lock.unlock();
  if (unsent) Wake();
  Deliver(delivery);
}

void Connection::AbortOverdue(uint64_t now_ms) {
  std::vector<Entry*> overdue;
  for (const auto& [pending, entry] : entries_) {
    if (entry->deadline_ms != 0 && entry->deadline_ms <= now_ms) overdue.push_back(entry.get());
  }
  for (Entry* entry : overdue) {
    entry->timed_out = true;
    CancelTask(entry, true);
  }
}

int Connection::NextWaitMs(uint32_t max_wait_ms) const {
  uint64_t wait = max_wait_ms;
  const uint64_t now = os::MonotonicMilliseconds();
  for (const auto& [pending, entry] : entries_) {
    if (entry->deadline_ms != 0) wait = std::min(wait, entry->deadline_ms > now ? entry->deadline_ms - now : 0);
  }
  if (!abort_times_.empty()) {
    const uint64_t end = SilenceEndMs();
    wait = std::min(wait, end > now ? end - now : 0);
  }
  return int(wait);
}

Connection::Delivery Connection::TakeFinished() {
  for (scsi_task* task : spent_tasks_) scsi_free_scsi_task(task);
  spent_tasks_.clear();
  Delivery delivery;
  const uint32_t me = ThisThread();
  for (auto it = finished_.begin(); it != finished_.end(); ++it) {
    if (it->thread != me || it->taken) continue;
    it->taken = true;
    delivery.push_back(it);
  }
  outstanding_ -= std::min(outstanding_, delivery.size());
  return delivery;
}

void Connection::Deliver(const Delivery& delivery) {
  if (delivery.empty()) return;
  // What the completions answer their own initiators leaves in as few writes as they allow.
  const os::SendBatch answers(os::SendKind::kAnswer);
  // The flags of a delivery's items are only touched by its own thread (here, and by a Cancel
  // that a completion of the same delivery makes); other threads wait until the items are gone.
  for (const auto& it : delivery) {
    if (it->withdrawn) continue;
    it->running = true;
    it->pending->Completed(it->status);
    it->running = false;
  }
  std::lock_guard<std::mutex> lock(lock_);
  for (const auto& it : delivery) finished_.erase(it);
  delivered_.notify_all();
}

int Connection::HeldGraceLeftMs() const {
  if (held_since_ms_ == 0) return 0;
  const uint64_t held_for = os::SystemClock::Instance().MonotonicMilliseconds() - held_since_ms_;
  return held_for >= kHeldGraceMs ? 0 : int(kHeldGraceMs - held_for);
}

void Connection::PollOnce(std::unique_lock<std::mutex>& lock, int timeout_ms, bool write) {
  const short events = short(iscsi_which_events(context_) & (write ? ~0 : ~POLLOUT));
  pollfd descriptors[3] = {{iscsi_get_fd(context_), events, 0},
                           {wake_fd_, POLLIN, 0},
                           {login_abort_ != nullptr ? login_abort_->fd() : -1, POLLIN, 0}};
  lock.unlock();
  const int ready = poll(descriptors, 3, timeout_ms);
  if (descriptors[1].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] const ssize_t drained = read(wake_fd_, &count, sizeof count);
  }
  lock.lock();
  if (descriptors[0].revents & POLLIN) last_received_ms_ = os::MonotonicMilliseconds();
  if (ready > 0 && descriptors[0].revents != 0 && !lost_) ServiceContext(descriptors[0].revents);
}

bool Connection::RunUntil(std::unique_lock<std::mutex>& lock, const bool& done, uint64_t deadline_ms) {
  while (!done) {
    if (lost_ || socket_failed_) return false;
    if (login_abort_ != nullptr && login_abort_->IsAborted()) return false;
    const uint64_t now = os::MonotonicMilliseconds();
    if (now >= deadline_ms) return false;
    PollOnce(lock, int(std::min<uint64_t>(deadline_ms - now, kLongestRunWaitMs)));
  }
  return true;
}

os::ErrorCode Connection::Submit(PendingRequest* pending, uint32_t timeout_ms, size_t request_size,
                                 bool may_hold) {
  ScsiPassThroughRequest* request = pending->request();
  if (const os::ErrorCode checked = CheckRequest(*request, request_size); checked != os::kErrorSuccess) {
    return checked;
  }
  scsi_task* task = NewTaskFor(*request);
  if (task == nullptr) return os::kErrorNotEnoughMemory;
  std::unique_lock<std::mutex> lock(lock_);
  const os::ErrorCode refused = closing_                    ? os::kErrorOperationAborted
                                : lost_ || !logged_in_      ? kErrorConnectionLost
                                : entries_.count(pending)   ? os::kErrorInvalidParameter
                                                            : os::kErrorSuccess;
  if (refused != os::kErrorSuccess) {
    lock.unlock();
    scsi_free_scsi_task(task);
    return refused;
  }
  const uint64_t deadline = timeout_ms == 0 ? 0 : os::MonotonicMilliseconds() + timeout_ms;
  auto entry = std::make_unique<Entry>(Entry{this, pending, task, deadline});
  Entry* submitted = entry.get();
  entries_.emplace(pending, std::move(entry));
  if (iscsi_scsi_command_async(context_, request->Lun, task, OnTaskDone, nullptr, submitted) != 0) {
    entries_.erase(pending);
    scsi_free_scsi_task(task);
    return os::kErrorNotEnoughMemory;
  }
  ++outstanding_;
  // Held, the batch writes it; a Submit of another thread before that, too, and a Service
  // once it was held for kHeldGraceMs.
  const bool held = may_hold && batch_.HoldBack(weak_from_this());
  if (held && held_since_ms_ == 0) held_since_ms_ = std::max<uint64_t>(os::SystemClock::Instance().MonotonicMilliseconds(), 1);
  if (!held) Flush();
  const bool unsent = !held && !lost_ && iscsi_out_queue_length(context_) > 0;
  Delivery delivery = TakeFinished();
  lock.unlock();
  if (unsent) Wake();
  Deliver(delivery);
  return os::kErrorSuccess;
}

bool Connection::Cancel(PendingRequest* pending) {
  std::unique_lock<std::mutex> lock(lock_);
  if (auto it = entries_.find(pending); it != entries_.end()) {
    Entry* entry = it->second.get();
    entry->cancelled = true;
    CancelTask(entry, true);
    --outstanding_;
    Flush();
    Delivery delivery = TakeFinished();
    lock.unlock();
    Wake();
    Deliver(delivery);
    return true;
  }
  const uint32_t me = ThisThread();
  for (;;) {
    auto found = std::find_if(finished_.begin(), finished_.end(),
                              [&](const Finished& f) { return f.pending == pending && !f.withdrawn; });
    if (found == finished_.end()) return false;
    if (found->thread == me) {
      // Finished on this very thread: either inside its own completion, or still waiting for its
      // turn behind another completion that is cancelling it; then it is never reported.
      if (!found->running) found->withdrawn = true;
      return false;
    }
    delivered_.wait(lock);
  }
}

os::ErrorCode Connection::Service(uint32_t max_wait_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  if (!lost_ && !closing_) {
    // The requests a thread's batch holds back leave with the others it holds: written here on
    // every answer that wakes this thread, they went one a segment and one a wake-up of the
    // target, and the batch's own write found nothing left to gather.
    const int grace = HeldGraceLeftMs();
    PollOnce(lock, grace == 0 ? NextWaitMs(max_wait_ms) : std::min(NextWaitMs(max_wait_ms), grace),
             grace == 0);
    AbortOverdue(os::MonotonicMilliseconds());
    DropIfAbortUnanswered(os::MonotonicMilliseconds());
    if (HeldGraceLeftMs() == 0) Flush();
  }
  const os::ErrorCode result = closing_ ? os::kErrorOperationAborted
                               : lost_  ? kErrorConnectionLost
                                        : os::kErrorSuccess;
  Delivery delivery = TakeFinished();
  lock.unlock();
  Deliver(delivery);
  return result;
}

void Connection::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
}

void Connection::Close(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  if (closing_) return;
  closing_ = true;
  CompleteAll();
  // Reported before the logout: a target may hold its answer to it until the tasks it still
  // runs are done, and nobody waiting for a request should wait for that.
  Delivery aborted = TakeFinished();
  lock.unlock();
  Deliver(aborted);
  lock.lock();
  if (logged_in_ && !lost_) {
    // After the logout the target closes the connection; that is no loss.
    logout_answered_ = false;
    if (iscsi_logout_async(context_, OnLoggedOut, this) == 0) {
      RunUntil(lock, logout_answered_, os::MonotonicMilliseconds() + timeout_ms);
    }
  }
  Delivery delivery = TakeFinished();
  lock.unlock();
  Deliver(delivery);
}

os::ErrorCode Connection::Discover(uint32_t timeout_ms, std::vector<DiscoveredTarget>* targets) {
  std::unique_lock<std::mutex> lock(lock_);
  if (lost_ || !logged_in_) return kErrorConnectionLost;
  discovered_.clear();
  discovery_answered_ = false;
  discovery_read_ = false;
  if (iscsi_discovery_async(context_, OnDiscovered, this) != 0) return os::kErrorGenFailure;
  if (!RunUntil(lock, discovery_answered_, os::MonotonicMilliseconds() + timeout_ms)) {
    return lost_ ? kErrorConnectionLost : os::kErrorTimeout;
  }
  // An answer the library could not read (cut, refused, in parts) lists nothing it can stand by.
  if (!discovery_read_) return lost_ ? kErrorConnectionLost : os::kErrorInvalidData;
  *targets = discovered_;
  return os::kErrorSuccess;
}

size_t Connection::Outstanding() const {
  std::lock_guard<std::mutex> lock(lock_);
  return outstanding_;
}

bool Connection::IsLost() const {
  std::lock_guard<std::mutex> lock(lock_);
  return lost_;
}

std::string Connection::LossReason() const {
  std::lock_guard<std::mutex> lock(lock_);
  return loss_reason_;
}

}  // namespace initiator
