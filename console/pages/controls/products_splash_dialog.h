#pragma once

#include <cstdint>

#include "platform/ui/popup/popup_control.h"

// The products splash pop-up of the backup product console, as far as its closing goes: a
// pop-up that asks to be closed a fixed time after its window was created, by one window timer
// that starts with the window (unless the interval is 0), stops when it fires or the window is
// destroyed, and asks at most once. The close request acts only on a fully shown pop-up.
// UI thread.
class ProductsSplashDialog : public ui::PopupControl {
 public:
  static constexpr uintptr_t kAutoCloseTimer = 7004;
  // The interval the console constructs it with.
  static constexpr uint32_t kConsoleIntervalMs = 1500;

  // `interval_ms` 0: the pop-up never closes itself.
  explicit ProductsSplashDialog(uint32_t interval_ms);
  ~ProductsSplashDialog() override;

  bool IsAutoCloseTimerRunning() const { return timer_running_; }
  uint32_t interval() const { return interval_ms_; }

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  // The window's creation; its last step starts the timer.
  virtual void OnCreate();
  void OnTimer(uintptr_t timer_id) override;
  void OnDestroy() override;

 private:
  void StartAutoCloseTimer();
  // True when no auto-close timer runs afterwards.
  bool StopAutoCloseTimer();

  uint32_t interval_ms_;
  bool timer_running_ = false;
};
