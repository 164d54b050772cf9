#pragma once

// The progress callback of a wait dialog: a progress percentage and a state (0 running,
// 1 completed, 2 cancelled, 3 failed, 4 failed on the server). Called on the worker thread.
class IDialogRealtime {
 public:
  virtual ~IDialogRealtime() = default;
  virtual void OnProgress(int progress, unsigned state) = 0;
};

// The states a wait reports.
enum WaitState : int {
  kWaitRunning = 0,
  kWaitCompleted = 1,
  kWaitCancelled = 2,
  kWaitFailed = 3,
  kWaitFailedOnServer = 4,
};
