#pragma once

// A tracking balloon tip: a title and a text in a balloon whose stem points at a screen point,
// shown and hidden on request (the validating edit box's explanation of a refused character).

#include <memory>
#include <string>

#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/window/window.h"

namespace ui {

// Contract as Window. The balloon never takes the focus; a left press on it reaches WindowProc
// as msg::kLButtonDown (its client pixels). UI thread. Not copyable.
class BalloonTip : public Window {
 public:
  BalloonTip();
  ~BalloonTip() override;

  // Creates the (hidden) balloon, a top-level tool window over every other; false when it
  // exists already.
  bool CreateTip();
  void SetTitle(std::string_view title);
  void SetTipText(std::string_view text);
  void SetIcon(TaskDialogIcon icon);
  // Where the stem points, in screen pixels; the balloon stands below and to the right.
  void TrackPosition(Point screen_point);
  // Shows (true) or hides (false) the balloon; showing sounds the default beep.
  void TrackActivate(bool active);
  bool IsShown() const;
  const std::string& title() const;
  const std::string& tip_text() const;
  Point tracked_point() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ui
