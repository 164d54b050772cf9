// How the tree's rows look: their icons (each picture added to the image list once) and device
// state texts, and the row tooltip.

#include "console/controller/snapin_item.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/tip_window.h"

namespace {

constexpr int kNonActiveState = 1;
constexpr int kDisabledState = 3;
// The tip shows this far below the row under the pointer, at once, for five seconds, in the
// tree's own quiet colours.
constexpr int kTipOffset = 4;
constexpr uint32_t kTipShownMs = 5000;
constexpr int kTipMargin = 3;
constexpr int kTipLineSpacing = 3;
constexpr ui::Color kTipText{87, 87, 87};
constexpr ui::Color kTipBackground{243, 244, 248};

}  // namespace

// Empty for a row without a device and for the other states; BuildMarkup then leaves out the
// bracketed suffix.
std::string ConsoleTreeView::DeviceStatusText(const SnapinItem& item) {
  if (item.GetDevice().Get() == nullptr) return {};
  switch (item.GetDevice()->GetState()) {
    case kNonActiveState:
      return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_NON_ACTIVE");
    case kDisabledState:
      return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_DISABLE");
    default:
      return {};
  }
}

int ConsoleTreeView::GetItemImageIndex(const SnapinItem* item) {
  if (item == nullptr) return -1;
  if (item->GetKind() == SnapinItem::kDevice) {
    return item->GetDevice().Get() != nullptr ? AddIconHandle(item->GetDevice()->GetLargeIcon()) : -1;
  }
  if (item->GetKind() == SnapinItem::kTargetGroup) {
    return AddIconHandle(ui::ResourceIcons().Get(kTargetGroupIcon, kIconSize));
  }
  ui::Image icon;
  // A positive result is a resource number and takes the cached path; otherwise the picture the
  // call may have put in icon is used, and one left null gives -1.
  const int resource = item->GetTreeImage(icon);
  return resource > 0 ? AddIconResource(resource) : AddIconHandle(icon);
}

int ConsoleTreeView::AddIconResource(int resourceId) {
  if (resourceId <= 0) return -1;
  // Known ids skip loading the picture. Two ids with the same picture still share one index,
  // because AddIconHandle compares the pictures themselves.
  if (const auto cached = iconResources_.find(resourceId); cached != iconResources_.end()) {
    return cached->second;
  }
  // A missing picture gives no image (never another row's), and is looked up once.
  const ui::Image icon = ui::ResourceIcons().Get(static_cast<uint32_t>(resourceId), kIconSize);
  const int index = AddIconHandle(icon);
  iconResources_[resourceId] = index;
  return index;
}

// Indexes count from 0 while the image list is filled from 1, so the first picture has index 0 and
// is stored at 1; BuildMarkup adds the same 1. When SetIcon fails the count stays, and the next
// new picture takes that place.
int ConsoleTreeView::AddIconHandle(const ui::Image& icon) {
  if (icon.IsNull()) return -1;
  for (const auto& [picture, index] : iconHandles_) {
    if (picture.SameAs(icon)) return index;
  }
  const int index = imageCount_;
  if (!images_->SetIcon(static_cast<uint32_t>(index) + 1, icon.Scaled(kIconSize, kIconSize))) return -1;
  ++imageCount_;
  // The unscaled picture is kept, since later calls compare the picture they are given before
  // scaling it.
  iconHandles_.emplace_back(icon, index);
  return index;
}

// Hides the old tip before the tests, so that it also goes when the pointer is over no row or over
// one without a tip. The tip takes its horizontal place from the pointer and its vertical place
// from the row: a row ending at 50 puts it at 54, before conversion to screen coordinates.
void ConsoleTreeView::ShowItemTooltip(ui::Point point) {
  const ui::ReportHitInfo hit = tree_->HitTest(point);
  tip_->Hide();
  if (hit.row < 0) return;
  const ui::ReportRow* row = tree_->GetRow(hit.row);
  const SharedPtr<SnapinItem> item = GetItemOfRecord(row != nullptr ? row->record : nullptr);
  if (item.Get() == nullptr || !item->HasToolTip()) return;
  item->FillToolTip(*tip_);
  const ui::Rect rect = tree_->GetRowRect(hit.row);
  tip_->SetMargins(kTipMargin, kTipMargin);
  tip_->SetLineSpacing(kTipLineSpacing);
  tip_->SetColors(kTipText, kTipBackground);
  tip_->ShowAt(tree_->ClientToScreen(ui::Point{point.x, rect.bottom + kTipOffset}), kTipShownMs);
}
