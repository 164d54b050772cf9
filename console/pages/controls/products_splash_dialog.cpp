#include "console/pages/controls/products_splash_dialog.h"

ProductsSplashDialog::ProductsSplashDialog(uint32_t interval_ms) : interval_ms_(interval_ms) {}

ProductsSplashDialog::~ProductsSplashDialog() { Destroy(); }

intptr_t ProductsSplashDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == ui::msg::kCreate) {
    OnCreate();
    return 0;
  }
  return ui::PopupControl::WindowProc(message, wparam, lparam);
}

void ProductsSplashDialog::OnCreate() { StartAutoCloseTimer(); }

void ProductsSplashDialog::StartAutoCloseTimer() {
  if (interval_ms_ == 0 || timer_running_) return;
  timer_running_ = SetTimer(kAutoCloseTimer, interval_ms_);
}

bool ProductsSplashDialog::StopAutoCloseTimer() {
  if (!timer_running_) return true;
  if (!KillTimer(kAutoCloseTimer)) return false;
  timer_running_ = false;
  return true;
}

void ProductsSplashDialog::OnTimer(uintptr_t timer_id) {
  ui::PopupControl::OnTimer(timer_id);
  if (timer_id == kAutoCloseTimer && StopAutoCloseTimer()) Close();
}

void ProductsSplashDialog::OnDestroy() {
  StopAutoCloseTimer();
  ui::PopupControl::OnDestroy();
}
