#pragma once

#include <atomic>
#include <string>

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "foundation/values/host_id/host_id.h"

class CLVResponse;

// What the timed wait dialogs share: the progress that reaches 100 at the end of the time-out at
// one step per 100 ms tick (never beyond 100), shown in the progress control.
class TimedWaitDlg : public CWaitDlg {
 public:
  TimedWaitDlg(int timeoutSeconds, ui::Window* parent);

  double GetProgressStep() const { return progressStep_; }
  double GetProgressTotal() const { return progressTotal_; }
  // One 100 ms step (what the timer calls); public for the tests of its pacing.
  void OnTick() override;

 protected:
  int timeoutSeconds() const { return timeoutSeconds_; }

 private:
  double progressStep_;
  double progressTotal_ = 0;
  int timeoutSeconds_;
};

// The wait dialog of one control command: its work calls the function once (usually the
// facade's send with a time-out) with the server, the reply object, the command text, the
// time-out (the dialog's when `passTimeout` is set, else 999999) and the extra value, and its
// return code is the result; closing it aborts the receive on the server's main connection,
// which ends the call. Ownership and threads as CWaitDlg; `userData` outlives the dialog.
class CWaitForCompletion2 : public TimedWaitDlg {
 public:
  using Function = int (*)(const HostID& host, CLVResponse* userData, const std::string& command,
                           int timeout, unsigned extra);
  static constexpr int kUnlimitedTimeout = 999999;

  CWaitForCompletion2(int timeoutSeconds, ui::Window* parent, Function function,
                      const HostID& host, CLVResponse* userData, std::string command,
                      std::string mainText, std::string secondText, bool passTimeout,
                      unsigned extra);
  ~CWaitForCompletion2() override;

 protected:
  int DoWork() override;
  void OnCloseRequest() override;
  // Calls the function (when set; 0 otherwise) with the time-out the flag chooses.
  int Call();

  CLVResponse* userData() const { return userData_; }
  Function function() const { return function_; }

 private:
  HostID host_;
  CLVResponse* userData_;
  std::string command_;
  bool passTimeout_;
  Function function_;
  unsigned extra_;
  std::atomic<bool> closeRequested_{false};
};

// As CWaitForCompletion2, but the work repeats the call, at most 60 times and 500 ms apart on
// the current clock, until the reply's result value equals its accepted status (compared
// exactly); the result is the last call's return code.
class CWaitForCompletion3 : public CWaitForCompletion2 {
 public:
  static constexpr int kMaxCalls = 60;
  static constexpr uint32_t kPauseMs = 500;

  // Puts `pauseMs` in place of the 500 ms between two calls, for its lifetime and in every
  // repeating wait of the process: for tests whose peer refuses the status on purpose, which
  // would otherwise wait out the 30 s of the limit they do not measure, and whose facade's own
  // receive limits must stay on the real clock. Not nested.
  class ScopedPause {
   public:
    explicit ScopedPause(uint32_t pauseMs);
    ~ScopedPause();
    ScopedPause(const ScopedPause&) = delete;
    ScopedPause& operator=(const ScopedPause&) = delete;
  };
  // The pause in force: kPauseMs unless a ScopedPause is.
  static uint32_t PauseMs();

  using CWaitForCompletion2::CWaitForCompletion2;
  ~CWaitForCompletion3() override;

 protected:
  int DoWork() override;
};
