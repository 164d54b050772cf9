#pragma once

#include <cstdint>
#include <string>

#include "control_client/facade/lumivane_facade_delegate.h"
#include "control_client/response.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"

namespace Delegates::LVFacade {

// A task that drives a server-side operation to its end: it sends one built command again and
// again, every poll interval, until the reply's result value is the success value (succeeded)
// or the failure value (or, without a failure value, the reply's error flag: failed). The
// reply's progress parameter, when named, feeds the running session's bar. The polling ends
// too when the overall limit has passed or the running session is cancelled (not succeeded).
// Invoked on the task manager's worker.
class TaskDelegateAsyncCommand : public LumivaneFacadeDelegateBase {
 public:
  // The overall polling limit when none is set: an hour of answers without an end.
  static constexpr uint32_t kDefaultPollingLimitMs = 60 * 60 * 1000;

  TaskDelegateAsyncCommand(const HostID& host, const SharedPtr<CLVResponse>& response,
                           const std::string& caption, const std::string& command,
                           int32_t pollInterval, const std::string& resultKey,
                           const std::string& successValue, const std::string& failureValue,
                           const std::string& progressParameter, int32_t channel);

  void Invoke() override;
  bool IsSucceeded() override { return succeeded_; }
  bool HasSendFailed() const { return sendFailed_; }
  // How long the polling may go on in all; the setting of the console's callers.
  void SetPollingLimit(uint32_t milliseconds) { pollingLimitMs_ = milliseconds; }
  bool HasTimedOut() const { return timedOut_; }

 private:
  // Waits one poll interval; false when the polling must end (limit reached or cancelled).
  bool WaitForNextPoll(uint64_t start);

  HostID host_;
  std::string command_;
  std::string resultKey_;
  std::string successValue_;
  std::string failureValue_;
  std::string progressParameter_;
  int32_t pollInterval_;
  bool succeeded_ = false;
  bool sendFailed_ = false;
  int32_t channel_;
  uint32_t pollingLimitMs_ = kDefaultPollingLimitMs;
  bool timedOut_ = false;
};

}  // namespace Delegates::LVFacade
