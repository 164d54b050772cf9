#pragma once

#include <cstdint>
#include <string>

#include "control_client/logs/wait_worker.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

// Polls the state of an asynchronous operation that a server module runs, once a second, and
// asks the server to cancel it on request; reports progress and the final state to the
// dialog's callback. The wait ends as failed when the operation has not finished within its
// overall limit, or has not ended within its cancel limit of the cancel's request, so a server
// that never finishes, or keeps answering "still running" to the cancel, cannot keep it
// polling (nor its dialog's caller waiting).
//
// Created and owned by its dialog, started once (WaitWorker); the destructor waits for the
// worker.
class CLVWaitForComplete : public WaitWorker {
 public:
  // How long a wait polls at most unless told otherwise: one hour.
  static constexpr uint64_t kDefaultLimitMs = 60ull * 60 * 1000;

  CLVWaitForComplete(const HostID& host, const std::string& pluginName,
                     const std::string& operation, const std::string& moduleId,
                     IDialogRealtime* callback, unsigned channel);
  ~CLVWaitForComplete() override { Join(); }

  // How long a wait asked to cancel goes on asking at most unless told otherwise.
  static constexpr uint64_t kDefaultCancelLimitMs = 30ull * 1000;

  // The overall limit in milliseconds on the current clock (before Start).
  void SetLimit(uint64_t milliseconds) { limitMs_ = milliseconds; }
  // The limit from the cancel's request on, in milliseconds on the current clock (before Start).
  void SetCancelLimit(uint64_t milliseconds) { cancelLimitMs_ = milliseconds; }
  int GetExceptionNumber() const;
  // The last reply; read it after the wait ended.
  const CLVResponse& GetReply() const { return reply_; }

  void Run() override;

 private:
  HostID host_;
  std::string operation_;
  std::string pluginName_;
  std::string moduleId_;
  int exceptionNumber_ = 0;  // guarded by lock_
  unsigned channel_;
  CLVResponse reply_;
  uint64_t limitMs_ = kDefaultLimitMs;
  uint64_t cancelLimitMs_ = kDefaultCancelLimitMs;
};
