#pragma once

#include <cstdint>

#include "platform/ui/popup/popup_control.h"

// The splash screen that covers the console's start-up while the resources load: the built-in
// picture (image resource "IDB_PIC_SPLASH_IMAGE"), whose size the pop-up takes, shown at most
// 20000 ms unless closed earlier (the loader posts msg::kClose). Built when its window is made.
// UI thread.
class ConsoleSplashDialog : public ui::PopupControl {
 public:
  static constexpr uint32_t kShowDelayMs = 20000;
  static constexpr char kImageName[] = "IDB_PIC_SPLASH_IMAGE";

  // Whether the picture was found and shown (false before the window is made).
  bool HasPicture() const { return hasPicture_; }

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  bool hasPicture_ = false;
};
