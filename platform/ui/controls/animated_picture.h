#pragma once

// A static control that plays an animated GIF frame by frame (delays and disposal methods as
// the file gives them, looping) or shows a still picture of any format the toolkit reads.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. Playing runs on the control's window timer, so it follows the os clock
// (a test moves a manual clock and pumps messages). The control resizes itself to the
// picture when it loads.
class AnimatedPicture : public Control {
 public:
  // The timer that steps the animation.
  static constexpr uintptr_t kFrameTimer = 1;

  AnimatedPicture();
  ~AnimatedPicture() override;

  // Loads a picture (the data is copied); false, leaving the control empty, when no frame or
  // picture can be decoded. Loading stops and replaces what was loaded before.
  bool Load(std::span<const uint8_t> data);
  // Starts an animation (returns false, as there is nothing drawn yet to report) or draws a
  // still picture (returns true); false when nothing is loaded.
  bool Draw();
  void Stop();
  void UnLoad();

  Size GetSize() const;
  bool IsAnimated() const;
  bool IsPlaying() const;
  int FrameCount() const;
  int CurrentFrame() const;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "Static"; }
  void OnTimer(uintptr_t timer_id) override;
  void OnDestroy() override;

 private:
  struct Player;
  std::unique_ptr<Player> player_;
};

}  // namespace ui
