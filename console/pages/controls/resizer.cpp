#include "console/pages/controls/resizer.h"

#include <algorithm>
#include <climits>

#include "platform/ui/window/window.h"

void Resizer::Apply() {
  if (dialog_ == nullptr) return;
  int widest = INT_MIN;
  for (const auto& [labelId, fieldId] : pairs_) {
    ui::Window* label = dialog_->GetDlgItem(labelId);
    if (label == nullptr) continue;
    const ui::Size text = label->GetTextExtent(label->GetText());
    const ui::Rect place = label->GetRect();
    label->Move(ui::Rect::FromSize(place.left, place.top, text.width, text.height));
    widest = std::max(widest, place.left + text.width);
  }
  if (widest == INT_MIN) return;
  for (const auto& [labelId, fieldId] : pairs_) {
    ui::Window* field = dialog_->GetDlgItem(fieldId);
    if (field == nullptr) continue;
    const ui::Rect place = field->GetRect();
    field->Move(ui::Rect{widest + kGap, place.top, place.right, place.bottom});
  }
}
