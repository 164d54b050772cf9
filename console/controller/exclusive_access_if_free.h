#pragma once

#include "console/controller/console_front_controller.h"

// Takes the controller's exclusive access when it is free, without waiting, and gives it back at
// the end only when it took it: an operation nested in one that holds it leaves that hold in
// place. UI thread.
class ExclusiveAccessIfFree {
 public:
  explicit ExclusiveAccessIfFree(ConsoleFrontController& controller)
      : controller_(controller), took_(controller.TryLockExclusiveAccess()) {}
  ~ExclusiveAccessIfFree() {
    if (took_) controller_.UnlockExclusiveAccess();
  }
  ExclusiveAccessIfFree(const ExclusiveAccessIfFree&) = delete;
  ExclusiveAccessIfFree& operator=(const ExclusiveAccessIfFree&) = delete;

 private:
  ConsoleFrontController& controller_;
  bool took_;
};
