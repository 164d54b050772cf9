#pragma once

#include <string>

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "foundation/values/host_id/host_id.h"

class CLVResponse;

// The wait dialog of one control command: its worker calls the function once (usually the
// facade's send with a time-out) with the server, the reply object, the command text, the
// time-out (the dialog's when `passTimeout` is set, else 999999) and the extra value; the bar
// fills in `timeoutSeconds` at one step per 100 ms tick; closing it aborts the receive on the
// server's main connection. Ownership and threads as CWaitDlg; `userData` outlives the dialog.
class CWaitForCompletion2 : public CWaitDlg {
 public:
  using Function = int (*)(const HostID& host, CLVResponse* userData, const std::string& command,
                           int timeout, unsigned extra);
  static constexpr int kUnlimitedTimeout = 999999;

  CWaitForCompletion2(int timeoutSeconds, ui::Window* parent, Function function,
                      const HostID& host, CLVResponse* userData, std::string command,
                      std::string firstText, std::string secondText, bool passTimeout,
                      unsigned extra);
  ~CWaitForCompletion2() override;

  double GetProgressStep() const { return progressStep_; }
  double GetProgressTotal() const { return progressTotal_; }
  // One 100 ms step of the bar (what the timer calls); public for the tests of its pacing.
  void OnTick() override;

 protected:
  int Worker() override;
  void OnCancelWhileRunning() override;
  // Calls the function (when set; 0 otherwise) with `timeout`.
  int Call(int timeout);
  int timeoutSeconds() const { return timeoutSeconds_; }

  CLVResponse* userData() const { return userData_; }
  Function function() const { return function_; }

 private:
  double progressStep_;
  double progressTotal_ = 0;
  int timeoutSeconds_;
  HostID host_;
  CLVResponse* userData_;
  std::string command_;
  bool passTimeout_;
  Function function_;
  unsigned extra_;
};

// As CWaitForCompletion2, but the worker repeats the call with the dialog's time-out, at most
// 60 times, 500 ms apart, until the reply's result value equals the accepted status set on it.
class CWaitForCompletion3 : public CWaitForCompletion2 {
 public:
  static constexpr int kMaxCalls = 60;
  static constexpr uint32_t kPauseMs = 500;

  using CWaitForCompletion2::CWaitForCompletion2;
  ~CWaitForCompletion3() override;

 protected:
  int Worker() override;
};
