/*
 * Draws a check box as the image of a list's first column and toggles it from the presses that the
 * list's header reports.
 */
#include "console/pages/controls/header_ctrl_ex.h"

#include "console/services/branding/resource_module.h"
#include "platform/ui/controls/list_view.h"

CHeaderCtrlEx::CHeaderCtrlEx() : box_(LoadAppIcon(kEmptyBox, 0, 0)), ticked_(LoadAppIcon(kTickedBox, 0, 0)) {}

void CHeaderCtrlEx::Attach(ui::ListView& list) {
  list_ = &list;
  list.SetHeaderPressHandler([this](ui::Point p) { return OnLButtonDown(p); });
}

void CHeaderCtrlEx::ShowPicture(const ui::Image& picture) {
  if (list_ != nullptr) list_->SetColumnImage(0, picture);
}

void CHeaderCtrlEx::SetCheckBox(bool show) {
  shown_ = show;
  ShowPicture(show ? box_ : ui::Image());
}

ui::Rect CHeaderCtrlEx::BoxRect() const {
  const int height = list_ != nullptr ? list_->GetHeaderHeight() : 0;
  const ui::Size size = box_.size();
  // Centred vertically: a box 16 high in a header of 24 starts at y 4.
  return ui::Rect::FromSize(kBoxLeft, (height - size.height) / 2, size.width, size.height);
}

bool CHeaderCtrlEx::OnLButtonDown(ui::Point p) {
  // The column count is tested before column 0 is asked for its width. False leaves the press to
  // the header.
  if (!shown_ || list_ == nullptr || list_->GetColumnCount() == 0 || p.x >= list_->GetColumnWidth(0)) return false;
  if (BoxRect().Contains(p)) {
    // The picture is chosen from the old state, so this line must precede the flip; the handler
    // then sees the new state.
    ShowPicture(checked_ ? box_ : ticked_);
    checked_ = !checked_;
    if (onToggle_) onToggle_(checked_);
  }
  // A press in the first column never sorts or drags it.
  return true;
}
