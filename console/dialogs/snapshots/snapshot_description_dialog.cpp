/*
 * Asks for a new snapshot's name and description and hands both back after OK. Opening the dialog
 * fills in a free numbered name, found by trying numbers against the snapshot tree it shares with
 * its caller. The Create button reads both edits, tests the name against that same tree and stores
 * the texts before it closes. Until then the getters return empty strings, so the caller reads
 * them after the dialog's result.
 */
#include "console/dialogs/snapshots/snapshot_description_dialog.h"

#include "console/controller/window_manager.h"
#include "console/dialogs/snapshots/snapshot_dialog_templates.h"
#include "console/model/snapshot.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"

namespace {

// These identifiers must match the controls of template 33397.
constexpr int kGroup = 3372, kNameLabel = 3368, kDescriptionLabel = 2184;
// The counter restarts here, so that the proposal's number never wraps.
constexpr uint32_t kLastCounter = 4294967294u;

std::string DialogText(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

// The comma expression registers the templates before the base class is given the template's
// identifier.
SnapShotDescriptionDialog::SnapShotDescriptionDialog(const SharedPtr<SnapShotsTree>& snapshots, uint32_t counter,
                                                     ui::Window* parent)
    : ui::Dialog((RegisterSnapshotDialogTemplates(), kTemplateId), parent), snapshots_(snapshots), counter_(counter) {}

// Serves both the search for a proposal and the test on Create, so a proposed name passes the
// latter unless the tree changes in between.
bool SnapShotDescriptionDialog::IsNameUnique(const std::string& name) const {
  return snapshots_.Get() == nullptr || snapshots_->FindByName(name).Get() == nullptr;
}

bool SnapShotDescriptionDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  GetWindowManager().RegisterWindow(this);
  const LocalizationManager& texts = GetLocalizationManager();
  auto* name = GetControl<ConsoleEditToolTip>(kNameEdit);
  auto* description = GetControl<ConsoleEditToolTip>(kDescriptionEdit);
  for (ConsoleEditToolTip* edit : {name, description}) {
    if (edit == nullptr) continue;
    // Only the lengths are limited: the edits refuse no character.
    edit->SetKind(ConsoleEditToolTip::kPrintable);
    edit->SetValidationEnabled(false);
  }
  if (name != nullptr) name->SetMaxLength(kMaxNameLength, texts.FormatText("IDS_MAX_SNAPSHOT_NAME_TEXT_LENG", kMaxNameLength));
  if (description != nullptr) {
    description->SetMaxLength(kMaxDescriptionLength,
                              texts.FormatText("IDS_MAX_SNAPSHOT_DESCRIPTION_TEXT_LENG", kMaxDescriptionLength));
  }
  SetText(DialogText("IDS_SNAPSHOT_DESCRIPTOR_DIALOG_CAPTION"));
  SetDlgItemText(kGroup, DialogText("IDS_STATIC_GROUP_DESC"));
  SetDlgItemText(kNameLabel, DialogText("IDS_STATIC_SNAPSHOT_NAME"));
  SetDlgItemText(kDescriptionLabel, DialogText("IDS_STATIC_SNAPSHOT_DESCRIPTION"));
  SetDlgItemText(kCreateButton, DialogText("IDS_DLG_BUTTON_CREATE_SNAPSHOT_DES"));
  SetDlgItemText(ui::id::kCancel, DialogText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"));

  // With a counter of 4294967294 the search starts over at 1.
  if (counter_ >= kLastCounter) counter_ = 0;
  std::string proposal;
  // Counts up before testing: from 8, name 9 is tried first, then 10 if 9 is taken. The bound ends
  // the search even if the last name is taken; Create then refuses it.
  do {
    ++counter_;
    proposal = texts.FormatText("IDS_SNAPSHOT_NAME_TEMPLATE", counter_);
  } while (!IsNameUnique(proposal) && counter_ < kLastCounter);
  if (name != nullptr) {
    name->SetText(proposal);
    GotoDlgCtrl(kNameEdit);
    // Selects the whole proposal, so typing replaces it.
    name->SetSel(0, -1);
  }
  return false;
}

bool SnapShotDescriptionDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == kCreateButton) {
    OnCreate();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

// A taken name keeps the dialog open with the focus back on the name, and the stored texts
// unchanged. An empty name has no test of its own; the caller leaves it out of the command.
void SnapShotDescriptionDialog::OnCreate() {
  const std::string name = GetDlgItemText(kNameEdit);
  const std::string description = GetDlgItemText(kDescriptionEdit);
  if (!IsNameUnique(name)) {
    GetNotificationManager().ShowError(DialogText("IDS_SNAPSHOT_ADD_ERROR_CAPTION_NAME_IS_NOT_UNIQUE"),
                                       DialogText("IDS_SNAPSHOT_ADD_ERROR_NAME_IS_NOT_UNIQUE"), this);
    GotoDlgCtrl(kNameEdit);
    return;
  }
  name_ = name;
  description_ = description;
  EndDialog(ui::id::kOk);
}

void SnapShotDescriptionDialog::OnDestroy() {
  GetWindowManager().UnregisterWindow(this);
  ui::Dialog::OnDestroy();
}
