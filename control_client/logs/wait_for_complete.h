#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "console/model/host_id.h"
#include "control_client/response.h"

class IDialogRealtime;

// Polls the state of an asynchronous operation that a server module runs, once a second, and
// asks the server to cancel it on request; reports progress and the final state (dialog_
// realtime.h) to the dialog's callback. The wait ends as failed when the operation has not
// finished within its overall limit, so a server that never finishes cannot keep it polling.
//
// Created and owned by its dialog, started once; the accessors and RequestCancel may be called
// from any thread while Run works on its own. The destructor waits for the worker.
class CLVWaitForComplete {
 public:
  // How long a wait polls at most unless told otherwise: one hour.
  static constexpr uint64_t kDefaultLimitMs = 60ull * 60 * 1000;

  CLVWaitForComplete(const HostID& host, const std::string& pluginName,
                     const std::string& operation, const std::string& moduleId,
                     IDialogRealtime* callback, unsigned channel);
  virtual ~CLVWaitForComplete();
  CLVWaitForComplete(const CLVWaitForComplete&) = delete;
  CLVWaitForComplete& operator=(const CLVWaitForComplete&) = delete;

  // Runs the wait on a worker thread; without `async` it returns when the wait ended. False
  // when the thread could not be started or the wait was started before.
  bool Start(bool async);
  void RequestCancel();
  // The overall limit in milliseconds on the current clock (before Start).
  void SetLimit(uint64_t milliseconds) { limitMs_ = milliseconds; }

  int GetProgress() const;
  int GetState() const;
  void SetState(int state);
  int GetExceptionNumber() const;
  // The last reply; read it after the wait ended.
  const CLVResponse& GetReply() const { return reply_; }

  // The poll loop; Start runs it on the worker.
  void Run();

 private:
  void Finish(int state);
  void Notify();

  HostID host_;
  std::string operation_;
  std::string pluginName_;
  std::string moduleId_;
  mutable std::mutex lock_;  // guards progress_, exceptionNumber_, state_ and cancel_
  int progress_ = 0;
  int exceptionNumber_ = 0;
  int state_ = 0;
  bool cancel_ = false;
  IDialogRealtime* callback_;
  unsigned channel_;
  CLVResponse reply_;
  uint64_t limitMs_ = kDefaultLimitMs;
  std::thread worker_;
};
