#include "console/dialogs/snapshots/snapshot_manager_dialog.h"

#include "console/dialogs/snapshots/snapshot_dialog_templates.h"
#include "console/services/localization/localization_manager.h"

SnapShotManagerDialog::SnapShotManagerDialog(const HostID& server, std::string deviceId, std::string deviceName,
                                             unsigned module, bool readOnly, ui::Window* parent)
    : ui::Dialog((RegisterSnapshotDialogTemplates(), kSnapshotManagerTemplate), parent),
      server_(server),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)),
      module_(module),
      readOnly_(readOnly) {}

bool SnapShotManagerDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.FormatText("IDS_SNAPSHOT_WINDOW_CAPTION", deviceName_));
  SetDlgItemText(kHeading, deviceName_ + " (" + server_.GetShortText() + ")");
  if (readOnly_) SetDlgItemText(kState, texts.GetText("IDS_ERR_MSG_CREATE_SNAPSHOT_READONLY_MODE"));
  return true;
}
