/*
 * Wraps a properties pane in a child window that fits it inside a fixed margin and refills it from
 * the kept item when the language changes.
 */
#include "console/pages/storage/device_properties_view_ctrl.h"

#include <algorithm>

#include "console/controller/snapin_item.h"
#include "console/pages/storage/device_properties.h"

namespace {
constexpr int kMargin = 5;
}  // namespace

DevicePropertiesViewCtrl::DevicePropertiesViewCtrl() = default;

DevicePropertiesViewCtrl::~DevicePropertiesViewCtrl() { Destroy(); }

bool DevicePropertiesViewCtrl::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kId, "DevicePropertiesViewCtrl", "", ui::Rect::FromSize(0, 0, 100, 100),
                          ui::style::kVisible)) {
    return false;
  }
  // The size is provisional; OnSize sets the real one.
  if (!pane_.Create(this, kPaneId, ui::Rect{kMargin, kMargin, 100, 100})) return false;
  pane_.SetShowBorder(false);
  pane_.SetLabelColumnWidth(kLabelColumnWidth);
  return true;
}

void DevicePropertiesViewCtrl::ShowDevice(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  ShowDeviceProperties(pane_, item_.Get());
}

void DevicePropertiesViewCtrl::Localize() {
  pane_.Localize();
  ShowDevice(item_);
}

// The margin comes off both sides, and a small window is clamped to zero: 200 by 8 gives a pane of
// 190 by 0.
void DevicePropertiesViewCtrl::OnSize(int width, int height) {
  ui::Window::OnSize(width, height);
  if (pane_.IsCreated()) {
    pane_.Move(ui::Rect::FromSize(kMargin, kMargin, std::max(0, width - 2 * kMargin), std::max(0, height - 2 * kMargin)));
  }
}
