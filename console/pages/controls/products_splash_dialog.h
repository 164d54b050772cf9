#pragma once

#include <cstdint>

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/popup/popup_control.h"

class LumivaneProductDescriptor;

// The splash pop-up of a server's catalogue product, shown after a login: the product's splash
// picture as its background, at the picture's size, and the product's name with the server's
// version at the product's splash text place in its colour. Without a product or a picture it
// shows nothing of its own. It asks to be closed a fixed time after its window was created, by
// one window timer that starts with the window (unless the interval is 0), stops when it fires
// or the window is destroyed, and asks at most once. The close request acts only on a fully
// shown pop-up. UI thread.
class ProductsSplashDialog : public ui::PopupControl {
 public:
  static constexpr uintptr_t kAutoCloseTimer = 7004;
  // The interval the console constructs it with.
  static constexpr uint32_t kConsoleIntervalMs = 1500;

  // The text item's id.
  static constexpr int kProductTextItem = 1;

  // `interval_ms` 0: the pop-up never closes itself.
  explicit ProductsSplashDialog(uint32_t interval_ms);
  ProductsSplashDialog(const SharedPtr<LumivaneProductDescriptor>& product, uint32_t interval_ms);
  ~ProductsSplashDialog() override;

  // Whether the product's picture became the background.
  bool HasProductPicture() const { return has_picture_; }
  // The product's name and the server's version, as the text item shows them; empty without a
  // product.
  static std::string ProductText(const LumivaneProductDescriptor& product);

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

  void ShowProduct(const LumivaneProductDescriptor& product);

  uint32_t interval_ms_;
  bool timer_running_ = false;
  bool has_picture_ = false;
};
