/*
 * Lets a template dialog be resized and moves its registered controls along with it. SetResize
 * records a control's rectangle together with the client size of that moment, and OnSize works out
 * each new rectangle from that pair. The placement is written and read as five numbers;
 * AutoLoadPlacement restores it from the profile and names the section that OnDestroy saves to.
 */
#include "platform/ui/resizable/resize_dialog.h"

#include <QWidget>

#include <cmath>
#include <cstdio>

#include "platform/ui/app/profile.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
constexpr const char* kPlacementEntry = "WindowPlacement";
}  // namespace

bool ResizeDialog::OnInitDialog() {
  AllowResizing();
  return Dialog::OnInitDialog();
}

void ResizeDialog::AllowResizing() {
  QWidget* widget = native::WidgetOf(*this);
  // Runs once: a later call would take the current size, perhaps already enlarged, as the minimum.
  if (resizable_ || widget == nullptr) return;
  resizable_ = true;
  widget->setMinimumSize(widget->size());
  widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool ResizeDialog::SetResize(int control_id, ResizeAnchor anchor) {
  Window* control = GetDlgItem(control_id);
  if (control == nullptr) return false;
  AllowResizing();
  // A second call for the same control replaces its entry and starts from its present rectangle.
  std::erase_if(followers_, [control_id](const Follower& f) { return f.id == control_id; });
  followers_.push_back({control_id, anchor, control->GetRect(), GetClientSize()});
  return true;
}

void ResizeDialog::OnSize(int width, int height) {
  for (const Follower& f : followers_) {
    Window* control = GetDlgItem(f.id);
    if (control == nullptr) continue;
    const double dx = width - f.dialog_start.width;
    const double dy = height - f.dialog_start.height;
    // Offsets are taken from the starting rectangle, not the last one, so rounding errors don't
    // add up. If the width grows by 101, a fraction of 0.5 moves an edge by 51.
    control->Move({f.start.left + static_cast<int>(std::lround(dx * f.anchor.left)),
                   f.start.top + static_cast<int>(std::lround(dy * f.anchor.top)),
                   f.start.right + static_cast<int>(std::lround(dx * f.anchor.right)),
                   f.start.bottom + static_cast<int>(std::lround(dy * f.anchor.bottom))});
  }
  Dialog::OnSize(width, height);
}

std::string ResizeDialog::GetPlacement() const {
  const QWidget* widget = native::WidgetOf(*this);
  if (widget == nullptr) return {};
  // A maximized dialog saves the geometry it would return to, with the maximized state as a flag
  // beside it.
  const QRect r = widget->isMaximized() ? widget->normalGeometry() : widget->geometry();
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", r.left(), r.top(), r.left() + r.width(), r.top() + r.height(),
                widget->isMaximized() ? 1 : 0);
  return text;
}

bool ResizeDialog::SetPlacement(std::string_view placement) {
  QWidget* widget = native::WidgetOf(*this);
  int left = 0, top = 0, right = 0, bottom = 0, maximized = 0;
  char end = 0;
  const std::string text(placement);
  // The sixth conversion catches trailing characters: exactly 5 means that the numbers were read
  // and nothing followed them.
  if (widget == nullptr ||
      std::sscanf(text.c_str(), "%d,%d,%d,%d,%d%c", &left, &top, &right, &bottom, &maximized, &end) != 5) {
    return false;
  }
  const QSize smallest = widget->minimumSize();
  if (right - left < smallest.width() || bottom - top < smallest.height()) return false;
  // The geometry is set before maximizing, so that restoring the dialog returns to it.
  widget->setGeometry(left, top, right - left, bottom - top);
  if (maximized != 0) widget->showMaximized();
  return true;
}

void ResizeDialog::AutoLoadPlacement(std::string_view section) {
  placement_section_ = std::string(section);
  const std::string saved = GetProfileString(placement_section_, kPlacementEntry);
  if (!saved.empty()) SetPlacement(saved);
}

void ResizeDialog::OnDestroy() {
  // Saved before the base class handles the destruction, while the widget can still be asked for
  // its geometry.
  if (!placement_section_.empty()) WriteProfileString(placement_section_, kPlacementEntry, GetPlacement());
  Dialog::OnDestroy();
}

}  // namespace ui
