#include "console/pages/storage/device_general_page.h"

#include <algorithm>

#include "console/model/device.h"
#include "console/pages/storage/device_properties.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapin_item.h"

namespace {

// Where the page places its panes before their heights are known.
constexpr ui::Rect kHeaderRect{10, 20, 610, 70};
constexpr ui::Rect kActionsRect{40, 73, 740, 123};
constexpr ui::Rect kPropertiesRect{40, 126, 990, 476};
constexpr int kLabelColumnWidth = 188;
constexpr ui::Size kScrollSize{760, 930};
// The room the panes keep at the page's right, and the gap between them.
constexpr int kRightMargin = 40;
constexpr int kGap = 3;

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// The state shown after the name: only a device that is not active has one.
std::string StateText(const Device& device) {
  switch (device.GetState()) {
    case 1: return Text("IDS_DEVICE_PROP_VALUE_DEVICE_NON_ACTIVE");
    case 3: return Text("IDS_DEVICE_PROP_VALUE_DEVICE_DISABLE");
    default: return {};
  }
}

}  // namespace

DeviceGeneralPage::DeviceGeneralPage() { Localize(); }

DeviceGeneralPage::~DeviceGeneralPage() { Destroy(); }

bool DeviceGeneralPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "DeviceGeneralPage", "DeviceGeneralPage", ui::Rect{0, 0, 0, 0}, 0)) {
    return false;
  }
  SetScrollSizes(kScrollSize);
  header_.Create(this, kHeaderId, kHeaderRect);
  actions_.Create(this, kActionsId, kActionsRect);
  properties_.Create(this, kPropertiesId, kPropertiesRect);
  properties_.SetLabelColumnWidth(kLabelColumnWidth);
  properties_.SetShowBorder(false);
  return true;
}

void DeviceGeneralPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  ShowItem();
}

void DeviceGeneralPage::UpdateItem(const SharedPtr<SnapinItem>&) { ShowItem(); }

void DeviceGeneralPage::Localize() {
  caption_ = Text("IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION");
  ShowItem();
}

void DeviceGeneralPage::ShowItem() {
  if (!IsCreated()) return;
  const SharedPtr<Device> device = item_.Get() != nullptr ? item_->GetDevice() : SharedPtr<Device>();
  if (device.Get() == nullptr) {
    properties_.RemoveAllProperties();
    properties_.Render();
    return;
  }
  header_.SetHeaderText(device->GetDeviceName(), StateText(*device));
  header_.SetCaptionLine(device->GetStateText());
  header_.SetIcon(device->GetLargeIcon());
  header_.Render();
  actions_.SetItem(item_);
  actions_.Render();
  ShowDeviceProperties(properties_, item_.Get());
  RecalcLayout();
}

void DeviceGeneralPage::RecalcLayout() {
  if (!actions_.IsCreated() || !properties_.IsCreated()) return;
  const int width = std::max(0, GetClientSize().width - kRightMargin);
  const ui::Rect actions = actions_.GetRect();
  const int linksHeight = actions_.MeasureContent(width, MarkupStatic::kUnlimited).height;
  actions_.Move(ui::Rect{actions.left, actions.top, actions.left + width, actions.top + linksHeight});
  const int top = actions.top + linksHeight + kGap;
  const int rowsHeight = properties_.MeasureContent(width, MarkupStatic::kUnlimited).height;
  properties_.Move(ui::Rect{actions.left, top, actions.left + width, top + rowsHeight});
  SetScrollSizes({kScrollSize.width, top + rowsHeight + 30});
}

void DeviceGeneralPage::OnSize(int width, int height) {
  ScrollView::OnSize(width, height);
  actions_.Render();
  RecalcLayout();
}
