/*
 * Sends one command repeatedly until its reply shows success or failure, or until time runs out or
 * the task is cancelled. Invoke does the sending and reads the replies, WaitForNextPoll paces it
 * and decides whether to go on, and the current task session, if there is one, takes the progress
 * and supplies the cancel event. The outcome is left in the response and the flags.
 */
#include "console/controller/task_delegate_async_command.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

#include "console/controller/task_manager.h"
#include "control_client/facade/facade.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"

namespace Delegates::LVFacade {

namespace {

bool SameText(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Reads a leading number only: "45%" gives 45, while text that does not start with one, or a
// number too large for an int, gives 0.
int ToPercent(const std::string& text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

TaskDelegateAsyncCommand::TaskDelegateAsyncCommand(
    const HostID& host, const SharedPtr<CLVResponse>& response, const std::string& caption,
    const std::string& command, int32_t pollInterval, const std::string& resultKey,
    const std::string& successValue, const std::string& failureValue,
    const std::string& progressParameter, int32_t channel)
    : host_(host),
      command_(command),
      resultKey_(resultKey),
      successValue_(successValue),
      failureValue_(failureValue),
      progressParameter_(progressParameter),
      pollInterval_(pollInterval),
      channel_(channel) {
  name_ = caption;
  // Invoke dereferences the response without a test, so an empty one is replaced here.
  response_ = response.Get() != nullptr ? response : SharedPtr<CLVResponse>(new CLVResponse);
}

void TaskDelegateAsyncCommand::Invoke() {
  response_->SetResultKey(resultKey_);
  succeeded_ = false;
  sendFailed_ = false;
  timedOut_ = false;
  const uint64_t start = os::MonotonicMilliseconds();
  while (true) {
    response_->Reset();
    responseType_ = LumivaneFacade::SendCommandOnChannel(host_, response_.Get(), command_,
                                                         static_cast<unsigned>(channel_));
    if (responseType_ != 0) {
      sendFailed_ = true;
      return;
    }
    // Ends with succeeded_ false, but unlike a failed send it leaves sendFailed_ false too.
    if (!response_->IsOK()) return;
    if (!progressParameter_.empty()) {
      const std::string progress = response_->GetParam(progressParameter_);
      if (!progress.empty()) {
        SharedPtr<TaskManagerSession> session = GetTaskManager().GetCurrentSession();
        if (session.Get() != nullptr) session->ReportProgress(ToPercent(progress));
      }
    }
    const std::string value = response_->GetResultValue();
    if (SameText(value, successValue_)) {
      succeeded_ = true;
      return;
    }
    // With a failure value such as "Error", only that text stops the polling here, so "Running"
    // polls again; without one, the reply's own success state decides.
    if (!failureValue_.empty() ? SameText(value, failureValue_) : !response_->IsSucceeded()) return;
    if (!WaitForNextPoll(start)) return;
  }
}

bool TaskDelegateAsyncCommand::WaitForNextPoll(uint64_t start) {
  const uint64_t elapsed = os::MonotonicMilliseconds() - start;
  // This test also keeps the unsigned subtraction below from wrapping round.
  if (elapsed >= pollingLimitMs_) {
    timedOut_ = true;
    return false;
  }
  // A poll interval longer than what is left of the limit (a description's refresh time-out of
  // days) once waited past the limit; the last poll comes when the limit ends.
  const uint64_t left = pollingLimitMs_ - elapsed;
  const uint32_t interval =
      static_cast<uint32_t>(std::min<uint64_t>(pollInterval_ > 0 ? static_cast<uint64_t>(pollInterval_) : 0, left));
  SharedPtr<TaskManagerSession> session = GetTaskManager().GetCurrentSession();
  if (session.Get() == nullptr) {
    os::Sleep(interval);
    return true;
  }
  // Cancelling ends the wait early and returns false with timedOut_ still false.
  return os::WaitForOne(session->CancelEvent(), interval) == os::kWaitTimeout;
}

}  // namespace Delegates::LVFacade
