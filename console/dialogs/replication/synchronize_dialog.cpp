#include "console/dialogs/replication/synchronize_dialog.h"

#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/combo_box.h"

SynchronizeDialog::SynchronizeDialog(ui::Window* parent)
    : ui::Dialog((RegisterReplicationDialogTemplates(), kSynchronizeDialogTemplate), parent) {}

bool SynchronizeDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_APP_TITLE"));
  SetDlgItemText(kMessage, texts.GetText("IDS_HA_SYNCHRONIZE_DIALOG_MSG"));
  SetDlgItemText(ui::id::kOk, texts.GetText("IDS_HA_SYNCHRONIZE_DIALOG_BUTTON_OK"));
  if (auto* list = GetControl<ui::ComboBox>(kNodes)) {
    for (const std::string& node : nodes_) list->AddString(node);
    if (!nodes_.empty()) list->SetCurSel(nodes_.size() >= 2 ? 1 : 0);
  }
  return true;
}

void SynchronizeDialog::OnOK() {
  const auto* list = GetControl<ui::ComboBox>(kNodes);
  const int chosen = list != nullptr ? list->GetCurSel() : -1;
  if (chosen >= 0 && chosen < static_cast<int>(nodes_.size())) selected_ = nodes_[chosen];
  ui::Dialog::OnOK();
}
