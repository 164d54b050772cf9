// One request handle of the library: the caller's pass-through request, its completion, the
// event WaitRequest waits on and the status CompletionStatus reports.
//
// Lifetime: the creator holds one reference until ReleaseRequest; a request in flight holds a
// second one until its completion has run, so a released request with a completion stays alive
// until it is reported. Any thread may use it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/iscsi/carrowend/carrowend.h"
#include "platform/iscsi/common/connection.h"
#include "platform/os/sync.h"

namespace carrowend {

class Request final : public initiator::PendingRequest {
 public:
  Request(initiator::ScsiPassThroughRequest* request, Completion completion, void* context);
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Submits through `connection`. 0 when sent (Completed will run), else the reason (87 for a
  // request already in flight).
  uint32_t Send(const std::shared_ptr<initiator::Connection>& connection, uint32_t timeout_ms);
  // Gives the creator's reference back; see ReleaseRequest.
  void Release();

  uint32_t Wait(uint32_t timeout_ms);
  uint32_t status() const { return status_; }

  void Completed(os::ErrorCode status) override;

 private:
  ~Request() = default;
  void Unreference();

  Completion completion_;
  void* context_;
  os::Event done_{os::EventReset::kManual, false};
  std::atomic<uint32_t> status_{kStatusPending};
  std::atomic<int> references_{1};

  std::mutex lock_;
  bool in_flight_ = false;                              // guarded by lock_
  std::weak_ptr<initiator::Connection> connection_;     // guarded by lock_
};

}  // namespace carrowend
