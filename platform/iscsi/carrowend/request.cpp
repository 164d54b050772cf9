#include "platform/iscsi/carrowend/request.h"

#include "platform/iscsi/common/status_codes.h"
#include "platform/os/waitable.h"

namespace carrowend {

Request::Request(initiator::ScsiPassThroughRequest* request, Completion completion, void* context)
    : initiator::PendingRequest(request), completion_(completion), context_(context) {}

uint32_t Request::Send(const std::shared_ptr<initiator::Connection>& connection, uint32_t timeout_ms) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (in_flight_) return os::kErrorInvalidParameter;
    in_flight_ = true;
    connection_ = connection;
  }
  status_ = kStatusPending;
  done_.Reset();
  ++references_;  // the flight's, given back by Completed
  // A request reported through its completion is waited for by nobody: it may leave with the
  // calling thread's batch.
  const os::ErrorCode submitted =
      connection->Submit(this, timeout_ms, initiator::kPassThroughRequestSize, completion_ != nullptr);
  if (submitted != os::kErrorSuccess) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      in_flight_ = false;
    }
    --references_;
  }
  return submitted;
}

void Request::Completed(os::ErrorCode status) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    in_flight_ = false;
  }
  status_ = status;
  done_.Set();
  if (completion_ != nullptr) completion_(context_, status);
  Unreference();
}

void Request::Release() {
  std::shared_ptr<initiator::Connection> connection;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (in_flight_ && completion_ == nullptr) connection = connection_.lock();
  }
  // Nobody waits for this request any more and its caller may free its buffers at once: take it
  // back from the connection. A request with a completion is still reported through it.
  if (connection && connection->Cancel(this)) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      in_flight_ = false;
    }
    status_ = os::kErrorOperationAborted;
    done_.Set();
    Unreference();
  }
  Unreference();
}

uint32_t Request::Wait(uint32_t timeout_ms) { return os::WaitForOne(done_, timeout_ms); }

void Request::Unreference() {
  if (--references_ == 0) delete this;
}

}  // namespace carrowend
