#pragma once

// A slider (track bar) with a range, a position and tick marks.

#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. The user's moves reach the parent as msg::kHScroll (msg::kVScroll with
// cs::kVertical) with a code of scroll:: and the new position: kThumbTrack while dragging,
// kThumbPosition and kEndTrack on release, kLineUp/kLineDown/kPageUp/kPageDown/kTop/kBottom
// followed by kEndTrack for keys. SetPos reports nothing.
class Slider : public Control {
 public:
  Slider() = default;
  void SetRange(int low, int high);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int position);
  int GetPos() const;
  void SetTicFreq(int frequency);
  void SetPageSize(int size);

  // Moves the thumb as a user's key would (for tests and scripts): the code of scroll::.
  void Step(int scroll_code);

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "msctls_trackbar32"; }

 private:
  void Report(int scroll_code, int position);
};

}  // namespace ui
