#pragma once

#include <cstdint>
#include <string>

#include "control_client/logs/wait_worker.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

// Polls the state of an asynchronous operation that a server module runs, once a second, and
// asks the server to cancel it on request; reports progress and the final state to the
// dialog's callback. The wait ends as failed when the operation has not finished within its
// overall limit, so a server that never finishes cannot keep it polling.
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

  // The overall limit in milliseconds on the current clock (before Start).
  void SetLimit(uint64_t milliseconds) { limitMs_ = milliseconds; }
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
};
