/*
 * Fills a combo box once, at initialisation, from the entries added before, and copies the picked
 * text out when OK is pressed.
 */
#include "console/dialogs/replication/synchronize_dialog.h"

#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/picture.h"
#include "platform/ui/images/image_manager.h"

// The comma operator registers the templates before the base constructor receives the template
// number.
SynchronizeDialog::SynchronizeDialog(ui::Window* parent)
    : ui::Dialog((RegisterReplicationDialogTemplates(), kTemplate), parent) {}

bool SynchronizeDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_APP_TITLE"));
  if (auto* icon = GetControl<ui::Picture>(kIcon)) {
    const ui::Image image = ui::ResourceIcons().Get(kIconId, 32);
    if (!image.IsNull()) icon->SetImage(image);
  }
  SetDlgItemText(kMessage, texts.GetText("IDS_HA_SYNCHRONIZE_DIALOG_MSG"));
  SetDlgItemText(ui::id::kOk, texts.GetText("IDS_HA_SYNCHRONIZE_DIALOG_BUTTON_OK"));
  if (auto* list = GetControl<ui::ComboBox>(kEntries)) {
    // The list sorts what it is given.
    for (const std::string& entry : entries_) list->AddString(entry);
    // The index counts in sorted order, not in the order of adding: B, A, C preselects B, a single
    // entry is index 0.
    if (list->GetCount() > 0) list->SetCurSel(list->GetCount() > 1 ? 1 : 0);
  }
  return true;
}

void SynchronizeDialog::OnOK() {
  // Cleared first, so an OK without a selection leaves no earlier choice behind.
  result_.clear();
  const auto* list = GetControl<ui::ComboBox>(kEntries);
  // With nothing to choose OK ends the dialog as it is, with no choice made.
  const int chosen = list != nullptr ? list->GetCurSel() : -1;
  if (chosen >= 0) result_ = list->GetLBText(chosen);
  ui::Dialog::OnOK();
}
