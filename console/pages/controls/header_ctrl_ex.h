#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/ui/images/image.h"
#include "platform/ui/window/geometry.h"

namespace ui {
class ListView;
}

// The header of the wizard's list views with a check box in front of the first column's
// caption: a click on the box toggles its picture and its checked state (so a list with check
// boxes in its rows gets a box for all of them); a click elsewhere in the first column does
// nothing, one in another column is the header's usual click. Attached to a list view, which
// must outlive it. UI thread.
class CHeaderCtrlEx {
 public:
  static constexpr uint32_t kEmptyBox = 33857;
  static constexpr uint32_t kTickedBox = 33855;
  static constexpr int kBoxLeft = 6;

  // The box's size comes from the empty box's picture (0 x 0 when it is missing: no click hits).
  CHeaderCtrlEx();
  CHeaderCtrlEx(const CHeaderCtrlEx&) = delete;
  CHeaderCtrlEx& operator=(const CHeaderCtrlEx&) = delete;

  // Takes the left presses of `list`'s header.
  void Attach(ui::ListView& list);
  // Shows (the empty box's picture) or removes the box; the checked state stays as it was.
  void SetCheckBox(bool show);
  bool IsCheckBoxShown() const { return shown_; }
  bool IsChecked() const { return checked_; }
  ui::Size box_size() const { return box_.size(); }
  // Where the box is in the header's pixels.
  ui::Rect BoxRect() const;
  // Runs after each press on the box, with the new checked state (a list ticks its rows).
  void SetToggleHandler(std::function<void(bool checked)> handler) { onToggle_ = std::move(handler); }

 private:
  // A left press at `p` (the header's pixels); true when the header's own handling is skipped.
  bool OnLButtonDown(ui::Point p);
  void ShowPicture(const ui::Image& picture);

  ui::ListView* list_ = nullptr;
  ui::Image box_;
  ui::Image ticked_;
  bool shown_ = false;
  bool checked_ = false;
  std::function<void(bool)> onToggle_;
};
