/*
 * Fills a scrolling page about one device: header, command links, property rows and, for some
 * devices, a health status and a section about the underlying storage device. SetItem, UpdateItem,
 * activation and a language change lead to ShowItem, which reads the kept item afresh. ShowItem
 * fills the panes and sets healthShown_ and storageShown_; RecalcLayout then stacks the optional
 * panes by those flags, so the filling has to come before the layout.
 */
#include "console/pages/storage/device_general_page.h"

#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/device.h"
#include "console/model/mirrored_device.h"
#include "console/pages/storage/device_properties.h"
#include "console/services/localization/localization_manager.h"

namespace {

// Where the page places its panes before their heights are known.
constexpr ui::Rect kHeaderRect{10, 20, 610, 70};
constexpr ui::Rect kPropertiesRect{40, 126, 990, 476};
// The rectangles of the optional panes are only starting positions. They are created hidden, and
// RecalcLayout moves the shown ones below the property rows.
constexpr ui::Rect kHealthRect{40, 3, 990, 353};
constexpr ui::Rect kStorageHeaderRect{10, 579, 410, 629};
constexpr ui::Rect kStoragePropertiesRect{40, 632, 990, 982};
constexpr ui::Size kScrollSize{760, 930};
// Below the lowest rows in the scroll size, the gap between two panes, and the storage title's
// left edge.
constexpr int kBottomMargin = 30;
constexpr int kGap = 3;
constexpr int kStorageTitleLeft = 10;
constexpr char kMirroredModule[] = "Duplane";
// The storage child of a device item (SnapinItem::GetChildren).
constexpr int kStorageChildren = 2;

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

// Localize also calls ShowItem, which returns at once here because no window exists yet, so this
// only sets the caption.
DeviceGeneralPage::DeviceGeneralPage() { Localize(); }

DeviceGeneralPage::~DeviceGeneralPage() { Destroy(); }

bool DeviceGeneralPage::Create(ui::Window* parent) {
  if (!CreatePanes(parent, kPageId, "DeviceGeneralPage", kScrollSize, kHeaderRect, kPropertiesId, kPropertiesRect)) {
    return false;
  }
  health_.Create(this, kHealthId, kHealthRect);
  storageHeader_.Create(this, kStorageHeaderId, kStorageHeaderRect);
  storageHeader_.ShowSeparator(true);
  storageProperties_.Create(this, kStoragePropertiesId, kStoragePropertiesRect);
  storageProperties_.SetLabelColumnWidth(188);
  storageProperties_.SetShowBorder(false);
  health_.Show(false);
  storageHeader_.Show(false);
  storageProperties_.Show(false);
  return true;
}

void DeviceGeneralPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) {
  item_ = item;
  ShowItem();
}

// The argument is not used; the item kept by SetItem is shown again.
void DeviceGeneralPage::UpdateItem(const SharedPtr<SnapinItem>&) { ShowItem(); }

void DeviceGeneralPage::Localize() {
  caption_ = Text("IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION");
  ShowItem();
}

void DeviceGeneralPage::ShowItem() {
  if (!IsCreated()) return;
  const SharedPtr<Device> device = item_.Get() != nullptr ? item_->GetDevice() : SharedPtr<Device>();
  // Without a device the layout is left alone, and the empty health call hides that pane.
  if (device.Get() == nullptr) {
    properties_.RemoveAllProperties();
    properties_.Render();
    ShowHealth({});
    storageProperties_.RemoveAllProperties();
    storageProperties_.Render();
    return;
  }
  header_.SetHeaderText(device->GetDeviceName(), StateText(*device));
  header_.SetCaptionLine(device->GetStateText());
  header_.SetIcon(device->GetLargeIcon());
  header_.Render();
  actions_.SetItem(item_);
  actions_.Render();
  ShowDeviceProperties(properties_, item_.Get());
  // An empty device is how the health pane is switched off, so moving from a mirrored device to a
  // plain one hides it.
  ShowHealth(IsMirroredDevice(*device) ? device : SharedPtr<Device>());
  ShowStorage(*device);
  RecalcLayout();
}

// The device and the item's host go to the pane together; without a device a default host is
// passed. The flag is kept for RecalcLayout.
void DeviceGeneralPage::ShowHealth(const SharedPtr<Device>& device) {
  const HostID server = device.Get() != nullptr && item_.Get() != nullptr ? item_->GetHostID() : HostID();
  health_.SetData(device, &server);
  healthShown_ = device.Get() != nullptr;
  health_.Show(healthShown_);
  health_.Render();
}

// Takes the first storage child of the item as the storage device. The section needs both that
// device and the matching module id; otherwise its old rows are removed and it is hidden.
void DeviceGeneralPage::ShowStorage(const Device& device) {
  std::vector<SharedPtr<SnapinItem>> storage;
  item_->GetChildren(storage, kStorageChildren);
  const SharedPtr<Device> storageDevice =
      storage.empty() || storage.front().Get() == nullptr ? SharedPtr<Device>() : storage.front()->GetDevice();
  // The mirror of one storage device; the mirror of a virtual machine has none to show.
  const bool shown = storageDevice.Get() != nullptr && device.GetModuleIdText() == kMirroredModule;
  storageShown_ = shown;
  storageHeader_.Show(shown);
  storageProperties_.Show(shown);
  storageProperties_.RemoveAllProperties();
  if (!shown) return;
  storageHeader_.SetHeaderText(Text("IDS_CONSOLE_PAGE_DEVICE_INFO_STORAGE_CAPTION"), "");
  storageHeader_.SetIconNumber(ConsoleHeaderPane::kNoIcon);
  storageHeader_.Render();
  ShowDeviceProperties(storageProperties_, storageDevice.Get());
}

void DeviceGeneralPage::RecalcLayout() {
  if (!properties_.IsCreated()) return;
  const int width = PaneWidth();
  PlacePanes(width, properties_.MeasureContent(width, MarkupStatic::kUnlimited).height);
  // Below the rows, one under the other as high as they need: the health status, the storage
  // title and the storage device's rows.
  const int left = properties_.GetRect().left;
  int bottom = properties_.GetRect().bottom;
  // Places one pane under the last and moves the bottom edge down; a hidden pane takes no room.
  // The pane first gets its final width at height 1 and is rendered, then is measured and given
  // its real height. With bottom at 476 and a measured height of 200 it spans 479 to 679, and the
  // next one starts at 682.
  const auto stack = [&](auto& pane, bool shown, int paneLeft, int paneWidth) {
    if (!pane.IsCreated() || !shown) return;
    pane.Move(ui::Rect::FromSize(paneLeft, bottom + kGap, paneWidth, 1));
    pane.Render();
    const int height = pane.MeasureContent(paneWidth, MarkupStatic::kUnlimited).height;
    pane.Move(ui::Rect::FromSize(paneLeft, bottom + kGap, paneWidth, height));
    bottom += kGap + height;
  };
  stack(health_, healthShown_, left, width);
  // The title starts further left than the rows but ends at the same right edge: with left 40 and
  // width 950 it is 980 wide from 10, ending at 990.
  stack(storageHeader_, storageShown_, kStorageTitleLeft, width + left - kStorageTitleLeft);
  stack(storageProperties_, storageShown_, left, width);
  SetScrollSizes({kScrollSize.width, bottom + kBottomMargin});
}
