#pragma once

// The resizable dialog: a dialog from a template whose frame the user may resize, with its
// controls following the size change by fractions, and a placement that can be saved and put
// back.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog/dialog.h"

namespace ui {

// How a control follows the dialog's size change: each edge moves by its fraction (0 to 1) of
// the change in width (left, right) or height (top, bottom). {0, 0, 0, 0} keeps the control in
// place; {0, 0, 1, 1} keeps the top-left corner fixed while the bottom-right corner follows the
// dialog's.
struct ResizeAnchor {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};
inline constexpr ResizeAnchor kAnchorTopLeft{0, 0, 0, 0};
inline constexpr ResizeAnchor kAnchorStretch{0, 0, 1, 1};
inline constexpr ResizeAnchor kAnchorBottomRight{1, 1, 1, 1};

// Contract as Dialog. The size the template gives is the smallest the user can make it.
// SetResize may be called from OnInitDialog on; it remembers the control's rectangle at the
// dialog's current size as the starting point. UI thread.
class ResizeDialog : public Dialog {
 public:
  using Dialog::Dialog;

  // False when the dialog has no child with this id.
  bool SetResize(int control_id, ResizeAnchor anchor);

  // The placement as text ("left,top,right,bottom,maximized" in screen pixels), and back;
  // SetPlacement answers false for text of another shape or a size below the smallest one.
  std::string GetPlacement() const;
  bool SetPlacement(std::string_view placement);

  // Puts back the placement kept as the profile value "WindowPlacement" of `section` (a saved
  // placement that no longer fits is ignored) and keeps the placement there when the dialog's
  // window is destroyed. From OnInitDialog on.
  void AutoLoadPlacement(std::string_view section);

 protected:
  bool OnInitDialog() override;
  void OnSize(int width, int height) override;
  void OnDestroy() override;

 private:
  struct Follower {
    int id;
    ResizeAnchor anchor;
    Rect start;
    Size dialog_start;
  };
  void AllowResizing();
  std::vector<Follower> followers_;
  bool resizable_ = false;
  std::string placement_section_;
};

}  // namespace ui
