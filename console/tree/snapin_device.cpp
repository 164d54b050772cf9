#include "console/tree/snapin_device.h"

#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/console_refresh.h"
#include "platform/ui/images/image.h"
#include "platform/ui/report/tip_window.h"

namespace {

// Device state kinds with a title of their own.
constexpr int kErrorKind = 4;
constexpr int kWarningKind = 9;

}  // namespace

SnapinDevice::SnapinDevice(SharedPtr<Connection> connection, SharedPtr<Device> device)
    : SnapinItem(kDevice, std::move(connection), {}, {}) {
  SetDevice(std::move(device));
}

std::string SnapinDevice::GetDisplayName() const {
  return GetDevice().Get() != nullptr ? GetDevice()->GetDeviceName() : std::string();
}

int SnapinDevice::GetTreeImage(ui::Image& icon) const {
  icon = GetDevice().Get() != nullptr ? GetDevice()->GetLargeIcon() : ui::Image();
  return 0;
}

std::string SnapinDevice::GetFieldValue(const std::string& key) const {
  const Device* device = GetDevice().Get();
  if (device == nullptr) return GetCommonFieldValue(key);
  if (key == "DEVICE_NAME") return device->GetDeviceName();
  if (key == "DEVICE_TYPE") {
    const std::string caption = device->GetTypeCaption();
    return caption.empty() ? device->GetDeviceType() : caption;
  }
  if (key == "DEVICE_STATE") return StateCaption(device->GetState());
  if (key == "DEVICE_TARGET_NAME") return device->GetTargetName();
  if (key == "DEVICE_LUN") return device->GetLun();
  return GetCommonFieldValue(key);
}

std::string SnapinDevice::StateCaption(int state) {
  switch (state) {
    case 0: return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_ACTIVE");
    case 1: return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_NON_ACTIVE");
    case 3: return GetLocalizationManager().GetText("IDS_DEVICE_PROP_VALUE_DEVICE_DISABLE");
    default: return {};
  }
}

bool SnapinDevice::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID()) && GetDevice().Get() != nullptr &&
         other->GetDevice().Get() != nullptr &&
         GetDevice()->IsSameDevice(other->GetDevice().Get());
}

bool SnapinDevice::HasToolTip() const {
  if (GetDevice().Get() == nullptr) return false;
  const int kind = GetDevice()->GetStateKind();
  return kind != 0 && kind != 1;
}

void SnapinDevice::FillToolTip(ui::TipWindow& tip) const {
  if (!HasToolTip()) return;
  const int kind = GetDevice()->GetStateKind();
  const char* title = kind == kWarningKind ? "IDS_DEVICE_TIP_WINDOW_TITLE_WARNING"
                      : kind == kErrorKind ? "IDS_DEVICE_TIP_WINDOW_TITLE_ERROR"
                                           : "IDS_DEVICE_TIP_WINDOW_TITLE_INFO";
  tip.SetTip(GetLocalizationManager().GetText(title), GetDevice()->GetStateText());
}

void SnapinDevice::OnSnapinCommand(int command, const ConsoleRefreshResult& result) {
  if (command == ConsoleRefreshResult::kCommand && GetConnection().Get() != nullptr) {
    ApplyConsoleRefreshResult(*GetConnection(), result);
  }
}
