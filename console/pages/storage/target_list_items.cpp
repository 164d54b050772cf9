#include "console/pages/storage/target_list_items.h"

#include <algorithm>

#include "console/pages/controls/selection_colors.h"
#include "console/pages/storage/target_list_record.h"

namespace {

constexpr int kEmptyRowHeight = 25;
constexpr int kMinimumRowHeight = 23;

}  // namespace

TargetListItems::TargetListItems() {
  SetPointerMoveHook([this](ui::Point point) { OnPointerMoved(point); });
}

bool TargetListItems::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, id, "", rect)) return false;
  UseLightSelectionColors(*this);
  return true;
}

TargetListRecord* TargetListItems::RecordOfRow(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  return shown != nullptr ? dynamic_cast<TargetListRecord*>(shown->record) : nullptr;
}

int TargetListItems::GetContentHeight() const {
  int height = 5;
  for (int row = 0; row < GetRowCount(); ++row) {
    const TargetListRecord* record = RecordOfRow(row);
    const bool empty = record == nullptr || record->GetItemCount() == 0 || record->GetItem(0)->text.empty();
    height += empty ? kEmptyRowHeight : std::max(kMinimumRowHeight, GetRowRect(row).Height());
  }
  return height;
}

void TargetListItems::Populate() {
  shown_ = nullptr;
  ui::ReportControl::Populate();
}

void TargetListItems::OnPointerMoved(ui::Point point) {
  if (!followPointer_) return;
  const ui::ReportHitInfo hit = HitTest(point);
  ShowLinksOf(hit.area == ui::ReportHitArea::kRow ? hit.row : -1);
}

void TargetListItems::ShowLinksOf(int row) {
  TargetListRecord* over = RecordOfRow(row);
  if (over == shown_) return;
  if (shown_ != nullptr) shown_->BuildMarkup(false);
  if (over != nullptr) over->BuildMarkup(true);
  shown_ = over;
  RedrawRows();
}

void TargetListItems::SetActive(bool active) {
  if (!active) ClearSelection();
}

int TargetListItems::GetFirstRowHeight() const { return GetRowCount() > 0 ? GetRowRect(0).Height() : 0; }
