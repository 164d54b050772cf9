#pragma once

#include <functional>

#include "platform/ui/popup/popup_control.h"

// The pop-up window of the console's notifications: 200 of 255 opaque, appearing and hiding over
// 300 ms, not movable by the user, deleting itself once its window has closed. It tells its
// closing to the one who made it (the notification manager), just before it deletes itself.
// UI thread. (The name is spelled as the main window's handlers know it.)
class ConsoleNotificationPoupControl : public ui::PopupControl {
 public:
  using ClosedHandler = std::function<void(ConsoleNotificationPoupControl*)>;

  // The pop-up with one empty item, not shown yet.
  ConsoleNotificationPoupControl();

  // Called once when the pop-up has closed; replaced by a later call.
  void SetClosedHandler(ClosedHandler handler) { closed_ = std::move(handler); }

 protected:
  void OnStateChanged(ui::PopupState state) override;

 private:
  ClosedHandler closed_;
};
