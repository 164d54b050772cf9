#include "console/dialogs/snapshots/device_statistics_dialog.h"

#include "console/dialogs/snapshots/snapshot_dialog_templates.h"
#include "console/services/localization/localization_manager.h"

DeviceStatisticsDialog::DeviceStatisticsDialog(const HostID& server, std::string deviceId, std::string deviceName,
                                               ui::Window* parent)
    : ui::Dialog((RegisterSnapshotDialogTemplates(), kDeviceStatisticsTemplate), parent),
      server_(server),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)) {}

bool DeviceStatisticsDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_DEVICE_STATISTICS_CAPTION"));
  SetDlgItemText(kHeading, texts.GetText("IDS_DEVICE_STATISTICS_STATIC"));
  SetDlgItemText(kDevice, deviceName_ + " (" + server_.GetShortText() + ")");
  return true;
}
