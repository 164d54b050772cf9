#include "console/pages/storage/device_general_page.h"

#include "console/model/device.h"
#include "console/pages/storage/device_properties.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapin_item.h"

namespace {

// Where the page places its panes before their heights are known.
constexpr ui::Rect kHeaderRect{10, 20, 610, 70};
constexpr ui::Rect kPropertiesRect{40, 126, 990, 476};
constexpr ui::Size kScrollSize{760, 930};
// Below the lowest rows in the scroll size.
constexpr int kBottomMargin = 30;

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
  return CreatePanes(parent, kPageId, "DeviceGeneralPage", kScrollSize, kHeaderRect, kPropertiesId, kPropertiesRect);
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
  if (!properties_.IsCreated()) return;
  const int width = PaneWidth();
  PlacePanes(width, properties_.MeasureContent(width, MarkupStatic::kUnlimited).height);
  SetScrollSizes({kScrollSize.width, properties_.GetRect().bottom + kBottomMargin});
}
