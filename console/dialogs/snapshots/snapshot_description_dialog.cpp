#include "console/dialogs/snapshots/snapshot_description_dialog.h"

#include "console/controller/console_front_controller.h"
#include "console/dialogs/snapshots/device_snapshots.h"
#include "console/dialogs/snapshots/snapshot_dialog_templates.h"
#include "console/model/snapshot.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"

namespace {
constexpr int kNameLabel = 1005, kDescriptionLabel = 1007;
}

SnapShotDescriptionDialog::SnapShotDescriptionDialog(const HostID& server, std::string deviceId,
                                                     std::string deviceName, std::string moduleId,
                                                     ui::Window* parent)
    : ui::Dialog((RegisterSnapshotDialogTemplates(), kSnapshotDescriptionTemplate), parent),
      server_(server),
      deviceId_(std::move(deviceId)),
      deviceName_(std::move(deviceName)),
      moduleId_(std::move(moduleId)) {}

bool SnapShotDescriptionDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_SNAPSHOT_DESCRIPTOR_DIALOG_CAPTION"));
  SetDlgItemText(kNameLabel, texts.GetText("IDS_SNAPSHOT_NAME"));
  SetDlgItemText(kDescriptionLabel, texts.GetText("IDS_SNAPSHOT_DESCRIPTION"));
  return true;
}

void SnapShotDescriptionDialog::OnOK() {
  const std::string name = GetDlgItemText(kName);
  // A list the server did not give leaves the name to the server's own check.
  SharedPtr<SnapShotsTree> existing;
  ConsoleFrontController* controller = GetFrontController();
  if (!name.empty() && controller != nullptr &&
      controller->GetSnapshotsInfo(server_, deviceId_, moduleId_, existing, false, false) &&
      existing.Get() != nullptr && HasSnapshotNamed(*existing, name)) {
    const LocalizationManager& texts = GetLocalizationManager();
    GetNotificationManager().ShowError(texts.GetText("IDS_SNAPSHOT_ADD_ERROR_CAPTION_NAME_IS_NOT_UNIQUE"),
                                       texts.GetText("IDS_SNAPSHOT_ADD_ERROR_NAME_IS_NOT_UNIQUE"), this);
    GotoDlgCtrl(kName);
    return;
  }
  name_ = name;
  description_ = GetDlgItemText(kDescription);
  ui::Dialog::OnOK();
}
