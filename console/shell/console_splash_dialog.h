#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/popup/popup_control.h"

class PictureEx;

// The splash screen that covers the console's start-up while the resources load: the built-in
// picture (image resource "IDB_PIC_SPLASH_IMAGE"), whose size the pop-up takes, with the
// progress animation (GIF 33977) playing in its lighter band; shown at most 20000 ms unless
// closed earlier (the loader posts msg::kClose). Built when its window is made. UI thread.
class ConsoleSplashDialog : public ui::PopupControl {
 public:
  static constexpr uint32_t kShowDelayMs = 20000;
  static constexpr char kImageName[] = "IDB_PIC_SPLASH_IMAGE";
  static constexpr int kAnimationId = 10001;
  static constexpr ui::Rect kAnimationRect{195, 270, 395, 280};

  ConsoleSplashDialog();
  ~ConsoleSplashDialog() override;

  // Whether the picture was found and shown (false before the window is made).
  bool HasPicture() const { return hasPicture_; }
  // The progress animation; null before the window is made or when it could not be made.
  const PictureEx* GetAnimation() const { return animation_.get(); }

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  void StartAnimation();

  bool hasPicture_ = false;
  std::unique_ptr<PictureEx> animation_;
};
