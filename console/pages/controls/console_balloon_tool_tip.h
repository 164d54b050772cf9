#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/popup/balloon_tip.h"

namespace ui {
class Edit;
}

// The balloon of a validating edit box: a tracking balloon whose stem points just below the
// box's caret, shown with the default beep for a given time and hidden by its timer, by a click
// on it, or by its box. Owned by its edit box; UI thread.
class ConsoleBalloonToolTip : public ui::BalloonTip {
 public:
  static constexpr uintptr_t kHideTimer = 768;
  // Where the stem points, from the caret's position in the box.
  static constexpr int kCaretOffsetX = 2;
  static constexpr int kCaretOffsetY = 15;

  ConsoleBalloonToolTip() = default;
  ~ConsoleBalloonToolTip() override;

  // Creates the balloon's window on first use and points it at `edit`'s caret with `text`;
  // false (nothing else happens) when the window cannot be made.
  bool AttachTo(ui::Edit& edit, std::string_view text);
  void SetText(std::string_view text) override;
  // Shows the balloon (with the beep) and hides it again after `milliseconds`.
  void Show(uint32_t milliseconds);
  // Hides a shown balloon.
  void Hide();

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  void OnTimer(uintptr_t timer_id) override;
};
