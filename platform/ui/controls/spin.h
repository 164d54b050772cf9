#pragma once

// A spin control (up-down arrows) with a range, a position and an optional buddy window whose
// text shows the position.

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. A press of an arrow sends the parent nm::kUpDownDeltaPos (NotifyUpDown
// with the present position and the step); a non-zero answer keeps the position. Otherwise the
// position moves within the range, the buddy shows it (with cs::kSetBuddyInt) and the parent
// gets msg::kVScroll with scroll::kThumbPosition.
class Spin : public Control {
 public:
  Spin() = default;
  void SetRange(int low, int high);
  int GetLow() const { return low_; }
  int GetHigh() const { return high_; }
  void SetPos(int position);
  int GetPos() const { return position_; }
  void SetBuddy(Window* buddy);
  Window* GetBuddy() const;

  // The arrows, as the user presses them.
  void PressUp();
  void PressDown();

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "msctls_updown32"; }

 private:
  void Press(int delta);
  void ShowInBuddy();
  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
  WindowHandle buddy_ = 0;
};

}  // namespace ui
