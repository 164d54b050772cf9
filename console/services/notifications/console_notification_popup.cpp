#include "console/services/notifications/console_notification_popup.h"

ConsoleNotificationPoupControl::ConsoleNotificationPoupControl() {
  SetTransparency(200);
  SetAnimationDelay(300);
  SetAutoDelete(true);
  AllowMove(false);
  // The starting size, with which a new pop-up is placed before its content is built.
  SetPopupSize({170, 130});
  AddItem(ui::PopupItem{});
}

void ConsoleNotificationPoupControl::OnStateChanged(ui::PopupState state) {
  ui::PopupControl::OnStateChanged(state);
  if (state == ui::PopupState::kClosed && closed_) {
    ClosedHandler closed = std::move(closed_);
    closed_ = nullptr;
    closed(this);
  }
}
