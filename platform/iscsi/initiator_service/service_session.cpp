#include "platform/iscsi/initiator_service/service_session.h"

#include <algorithm>
#include <new>

#include "platform/iscsi/common/status_codes.h"
#include "platform/iscsi/initiator_service/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"

namespace initiator::service {
namespace {

constexpr uint32_t kServiceWaitMs = 1000;
constexpr uint32_t kFirstRetryMs = 1000;
constexpr uint32_t kLogoutTimeoutMs = 5000;
constexpr uint32_t kReportLunsAttempts = 3;
constexpr uint32_t kDefaultTimeoutSeconds = 60;
// How long past its own time-out a request may take to come back (its abort at the target).
constexpr uint32_t kAbortGraceMs = 5000;
constexpr uint8_t kUnitAttention = 6;
constexpr uint8_t kCheckCondition = 2;

}  // namespace

// A caller's request on its way, waited for on the caller's thread.
class ServiceSession::Waiter final : public PendingRequest {
 public:
  using PendingRequest::PendingRequest;
  void Completed(os::ErrorCode status) override {
    status_ = status;
    done_.Set();
  }
  os::Event& done() { return done_; }
  os::ErrorCode status() const { return status_; }

 private:
  os::Event done_{os::EventReset::kManual, false};
  os::ErrorCode status_ = os::kErrorIoPending;
};

namespace {

// What a caller of a pass-through is told of a request's end on a connection.
uint32_t PassThroughResult(os::ErrorCode status) {
  switch (status) {
    case kErrorConnectionLost:
    case os::kErrorOperationAborted:
      return os::kErrorDeviceNotConnected;
    default:
      return status;
  }
}

}  // namespace

// A request sent without waiting: reports its end to the caller's completion and goes.
class ServiceSession::Flight final : public PendingRequest {
 public:
  Flight(ScsiPassThroughRequest* request, PassThroughCompletion completion, void* context)
      : PendingRequest(request), completion_(completion), context_(context) {}
  void Completed(os::ErrorCode status) override {
    const PassThroughCompletion completion = completion_;
    void* const context = context_;
    delete this;  // the connection no longer touches it
    completion(context, PassThroughResult(status));
  }

 private:
  const PassThroughCompletion completion_;
  void* const context_;
};

ServiceSession::ServiceSession(UniqueId session_id, UniqueId connection_id, LoginSettings settings,
                               bool informational, std::shared_ptr<ServiceLog> log, LunsFound luns_found,
                               uint32_t retry_limit_ms)
    : session_id_(session_id),
      connection_id_(connection_id),
      settings_(std::move(settings)),
      informational_(informational),
      log_(std::move(log)),
      luns_found_(std::move(luns_found)),
      retry_limit_ms_(std::max<uint32_t>(retry_limit_ms, 1)) {}

ServiceSession::~ServiceSession() { Logout(); }

void ServiceSession::StartWith(std::unique_ptr<Connection> connection) {
  Adopt(std::move(connection));
  driver_.Start([this] { Drive(); return 0u; }, {"iscsi session"});
}

void ServiceSession::StartLoggingIn() {
  driver_.Start([this] { Drive(); return 0u; }, {"iscsi session"});
}

void ServiceSession::Adopt(std::unique_ptr<Connection> connection) {
  bool find_luns;
  {
    std::lock_guard<std::mutex> lock(lock_);
    find_luns = !luns_known_;
    luns_known_ = true;
  }
  if (find_luns) {
    const std::vector<uint8_t> luns = informational_ ? std::vector<uint8_t>() : FindLuns(*connection);
    luns_found_(*this, luns);
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    connection_ = std::move(connection);
  }
  connected_.Set();
  first_login_.Set();
}

std::vector<uint8_t> ServiceSession::FindLuns(Connection& connection) {
  // REPORT LUNS with room for 255 LUNs, sent before the driver runs, so serviced here.
  std::vector<uint8_t> answer(8 + 255 * 8);
  for (uint32_t attempt = 0; attempt < kReportLunsAttempts; ++attempt) {
    ScsiPassThroughRequest request = EmptyPassThroughRequest();
    request.CdbLength = 12;
    request.DataIn = kDataIn;
    request.DataTransferLength = uint32_t(answer.size());
    request.DataBuffer = answer.data();
    request.Cdb[0] = 0xA0;
    request.Cdb[6] = uint8_t(answer.size() >> 24);
    request.Cdb[7] = uint8_t(answer.size() >> 16);
    request.Cdb[8] = uint8_t(answer.size() >> 8);
    request.Cdb[9] = uint8_t(answer.size());
    Waiter waiter(&request);
    if (connection.Submit(&waiter, kDefaultTimeoutSeconds * 1000) != os::kErrorSuccess) break;
    while (!waiter.done().IsSet()) connection.Service(kServiceWaitMs);
    if (waiter.status() != os::kErrorSuccess) break;
    // A target may answer the first command of a session with a unit attention.
    if (request.ScsiStatus == kCheckCondition && (request.SenseInfo[2] & 0x0F) == kUnitAttention) continue;
    if (request.ScsiStatus != 0) break;
    const uint32_t length = uint32_t(answer[0]) << 24 | uint32_t(answer[1]) << 16 | uint32_t(answer[2]) << 8 | answer[3];
    std::vector<uint8_t> luns;
    for (size_t at = 8; at + 8 <= answer.size() && at < 8 + length; at += 8) {
      const uint32_t lun = uint32_t(answer[at] & 0x3F) << 8 | answer[at + 1];
      if (lun <= 0xFF) {
        luns.push_back(uint8_t(lun));
      } else {
        log_->Write("session to '" + settings_.target_name + "': LUN " + std::to_string(lun) +
                   " has no SCSI address and is left out");
      }
    }
    return luns;
  }
  log_->Write("session to '" + settings_.target_name + "': REPORT LUNS failed; only LUN 0 is used");
  return {0};
}

void ServiceSession::Drive() {
  const uint32_t first_retry_ms = std::min(kFirstRetryMs, retry_limit_ms_);
  uint32_t retry_ms = first_retry_ms;
  std::string last_failure;
  const std::string portal = settings_.portal_address + ":" + std::to_string(settings_.portal_port);
  while (!stop_.IsSet()) {
    std::shared_ptr<Connection> connection = CurrentConnection();
    if (!connection) {
      std::unique_ptr<Connection> opened;
      std::string reason;
      const os::ErrorCode result = Connection::Open(settings_, &opened, &reason);
      if (result != os::kErrorSuccess) {
        if (reason != last_failure) log_->Write(reason + " (error " + std::to_string(result) + "); trying again");
        last_failure = reason;
        os::WaitForOne(stop_, retry_ms);
        retry_ms = std::min(retry_ms * 2, retry_limit_ms_);
        continue;
      }
      log_->Write("session to '" + settings_.target_name + "' at " + portal + " logged in");
      last_failure.clear();
      retry_ms = first_retry_ms;
      Adopt(std::move(opened));
      continue;
    }
    if (connection->Service(kServiceWaitMs) == kErrorConnectionLost && !stop_.IsSet()) {
      lost_at_ms_ = os::MonotonicMilliseconds();
      connected_.Reset();
      {
        std::lock_guard<std::mutex> lock(lock_);
        connection_.reset();
      }
      // Written once the session reports no connection, so that a reader of the line finds it so.
      log_->Write("session to '" + settings_.target_name + "' at " + portal +
                  " lost its connection: " + connection->LossReason() + "; logging in again");
    }
  }
}

void ServiceSession::Logout() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (logged_out_) return;
    logged_out_ = true;
  }
  stop_.Set();
  if (const auto connection = CurrentConnection()) connection->Wake();
  driver_.Join(os::kInfinite);
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard<std::mutex> lock(lock_);
    connection = std::move(connection_);
  }
  connected_.Reset();
  closed_.Set();
  if (connection) connection->Close(kLogoutTimeoutMs);
}

bool ServiceSession::IsConnected() const { return connected_.IsSet() && !closed_.IsSet(); }

std::shared_ptr<Connection> ServiceSession::CurrentConnection() const {
  std::lock_guard<std::mutex> lock(lock_);
  return connection_;
}

uint32_t ServiceSession::PassThrough(ScsiPassThroughRequest* request, uint32_t output_size) {
  const uint32_t timeout_ms = (request->TimeOutValue == 0 ? kDefaultTimeoutSeconds : request->TimeOutValue) * 1000;
  const uint64_t deadline = os::MonotonicMilliseconds() + timeout_ms;
  for (;;) {
    const uint64_t now = os::MonotonicMilliseconds();
    if (now >= deadline) return os::kErrorTimeout;
    // While the session logs in again, the request is held for the next login within its own
    // time-out counted from the loss. A link down that long already is a device that is gone:
    // the request is refused at once, rather than every caller waiting its whole time-out anew
    // once the loss is plain.
    if (!connected_.IsSet()) {
      const uint64_t held_until = std::min(deadline, lost_at_ms_.load() + timeout_ms);
      if (now >= held_until) return os::kErrorDeviceNotConnected;
      const uint32_t waited = os::WaitForMany({&connected_, &closed_}, os::WaitMode::kAny, uint32_t(held_until - now));
      if (waited == os::kWaitTimeout) return os::kErrorTimeout;
      if (waited == os::kWaitObject0 + 1) return os::kErrorDeviceNotConnected;
    }
    const std::shared_ptr<Connection> connection = CurrentConnection();
    if (!connection) continue;
    const uint32_t remaining = uint32_t(std::max<uint64_t>(deadline - os::MonotonicMilliseconds(), 1));
    Waiter waiter(request);
    const os::ErrorCode submitted = connection->Submit(&waiter, remaining, output_size);
    if (submitted == kErrorConnectionLost) continue;  // broke just now: wait for the next login
    if (submitted == os::kErrorOperationAborted) return os::kErrorDeviceNotConnected;
    if (submitted != os::kErrorSuccess) return submitted;
    if (os::WaitForOne(waiter.done(), remaining + kAbortGraceMs) == os::kWaitTimeout &&
        connection->Cancel(&waiter)) {
      return os::kErrorTimeout;
    }
    os::WaitForOne(waiter.done(), os::kInfinite);
    return PassThroughResult(waiter.status());
  }
}

uint32_t ServiceSession::PassThroughAsync(ScsiPassThroughRequest* request, uint32_t output_size,
                                          PassThroughCompletion completion, void* context) {
  // Between two logins the synchronous call holds the request for the next one; a request
  // sent without waiting is not held here, so the caller sends it that way.
  const std::shared_ptr<Connection> connection = CurrentConnection();
  if (!connection) return os::kErrorNotReady;
  const uint32_t timeout_ms = (request->TimeOutValue == 0 ? kDefaultTimeoutSeconds : request->TimeOutValue) * 1000;
  auto* flight = new (std::nothrow) Flight(request, completion, context);
  if (flight == nullptr) return os::kErrorNotEnoughMemory;
  // The connection's own time-out ends the request; it is in flight once submitted, and may
  // have completed (and gone) before Submit returns. Nobody waits for it here: it may leave
  // with the calling thread's batch.
  const os::ErrorCode submitted = connection->Submit(flight, timeout_ms, output_size, true);
  if (submitted == os::kErrorSuccess) return os::kErrorSuccess;
  delete flight;
  if (submitted == kErrorConnectionLost || submitted == os::kErrorOperationAborted) return os::kErrorNotReady;
  return submitted;
}

}  // namespace initiator::service
