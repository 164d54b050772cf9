#include "console/wizards/coded/add_server/wizard_add_server_to_cluster_finish_page.h"

#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/wizard/property_sheet.h"

using namespace add_server_id;

WizardAddServerToClusterFinishPage::WizardAddServerToClusterFinishPage()
    : AddServerPage(add_server_template::kFinish, "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_FINISH_PAGE_HEADER") {}

bool WizardAddServerToClusterFinishPage::OnInitDialog() {
  if (!AddServerPage::OnInitDialog()) return false;
  CheckRadioButton(kFinishChoice, kAddAnother, kAddAnother);
  return true;
}

int WizardAddServerToClusterFinishPage::Choice() const {
  return GetCheckedRadioButton(kFinishChoice, kAddAnother) == kFinishChoice ? kFinishOnly : kAddAnother;
}

bool WizardAddServerToClusterFinishPage::OnSetActive() {
  Activate(ui::pswizb::kFinish, false);
  ShowFinishCaption();
  return AddServerPage::OnSetActive();
}

bool WizardAddServerToClusterFinishPage::OnCommand(int id, int code, ui::Window* control) {
  if ((id == kAddAnother || id == kFinishChoice) && code == ui::cmd::kButtonClicked) {
    OnNextStepClicked();
    return true;
  }
  return AddServerPage::OnCommand(id, code, control);
}

void WizardAddServerToClusterFinishPage::ShowFinishCaption() {
  if (ui::PropertySheet* sheet = GetSheet()) {
    sheet->SetFinishText(Text(Choice() == kAddAnother ? "IDS_WIZARD_CREATE_TESSEL_CLUSTER_ADD_SERVER_BUTTON"
                                                      : "IDS_WIZARD_FINISH_BUTTON_CAPTION"));
  }
}

void WizardAddServerToClusterFinishPage::OnNextStepClicked() {
  ShowFinishCaption();
  State().SetAddAnotherServer(Choice() == kAddAnother);
}

bool WizardAddServerToClusterFinishPage::OnWizardFinish() {
  State().SetAddAnotherServer(Choice() == kAddAnother);
  return AddServerPage::OnWizardFinish();
}
