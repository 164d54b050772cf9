/*
 * Gives the cluster wizard pages their shared start-up and activation. The constructor registers
 * the templates and sets the header title once; Activate sets buttons, captions and the sheet's
 * title, which belong to the sheet and so must be set again each time a page is shown.
 */
#include "console/wizards/cluster/cluster_wizard_page.h"

#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "platform/ui/wizard/property_sheet.h"
#include "platform/ui/wizard/sheet_constants.h"

ClusterWizardPage::ClusterWizardPage(int templateId, const char* headerKey) : CLVPropertyPage(templateId) {
  RegisterClusterWizardTemplates();
  SetHeaderTitle(Text(headerKey));
  // OR keeps the flags the base page already set.
  SetFlags(flags() | ui::psp::kUseHeaderTitle);
}

std::string ClusterWizardPage::Text(const char* key) { return GetLocalizationManager().GetText(key); }

std::string ClusterWizardPage::ItemText(int id) const {
  const ui::Window* item = GetDlgItem(id);
  // A missing control reads the same as an empty one.
  return item != nullptr ? item->GetText() : std::string();
}

int ClusterWizardPage::Refuse(const std::string& text) {
  GetNotificationManager().ShowError("", text, nullptr);
  // Lets a page handler write "return Refuse(text);" to report and stay in one step.
  return -1;
}

void ClusterWizardPage::Activate(uint32_t buttons, const char* titleKey, const char* finishKey) {
  ui::PropertySheet* sheet = GetSheet();
  // Outside a sheet there is nothing to set.
  if (sheet == nullptr) return;
  sheet->SetWizardButtons(buttons);
  sheet->SetButtonText(ui::pswizb::kCancel, Text("IDS_WIZARD_CANCEL_BUTTON_CAPTION"));
  if (finishKey != nullptr) {
    sheet->SetButtonText(ui::pswizb::kFinish, Text(finishKey));
  } else {
    sheet->SetButtonText(ui::pswizb::kNext, Text("IDS_WIZARD_NEXT_BUTTON_CAPTION"));
  }
  // The sheet shows the active page's title: a page that sets none keeps the one shown.
  SetTitle(titleKey != nullptr ? Text(titleKey) : sheet->GetText());
  SetFlags(flags() | ui::psp::kUseTitle);
}
