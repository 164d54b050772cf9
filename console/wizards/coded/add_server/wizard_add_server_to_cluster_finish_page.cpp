/*
 * Shows the last choice of the wizard and records it in the shared wizard state. A click on either
 * radio button updates both the finish button's caption and the state, and finishing writes the
 * state once more.
 */
#include "console/wizards/coded/add_server/wizard_add_server_to_cluster_finish_page.h"

#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/wizard/property_sheet.h"


WizardAddServerToClusterFinishPage::WizardAddServerToClusterFinishPage()
    : AddServerPage(add_server_template::kFinish, "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_FINISH_PAGE_HEADER") {}

bool WizardAddServerToClusterFinishPage::OnInitDialog() {
  if (!AddServerPage::OnInitDialog()) return false;
  // Adding another server is preselected, so OnSetActive finds a choice to take the caption from.
  CheckRadioButton(add_server_id::kFinishChoice, add_server_id::kAddAnother, add_server_id::kAddAnother);
  return true;
}

int WizardAddServerToClusterFinishPage::Choice() const {
  const int checked = GetCheckedRadioButton(add_server_id::kFinishChoice, add_server_id::kAddAnother);
  // Anything other than the finish button, even no checked button, counts as adding another
  // server.
  return checked == add_server_id::kFinishChoice ? kChoiceFinish : kChoiceAddAnother;
}

bool WizardAddServerToClusterFinishPage::OnSetActive() {
  Activate(ui::pswizb::kFinish, false);
  ShowFinishCaption();
  return AddServerPage::OnSetActive();
}

bool WizardAddServerToClusterFinishPage::OnCommand(int id, int code, ui::Window* control) {
  if ((id == add_server_id::kAddAnother || id == add_server_id::kFinishChoice) && code == ui::cmd::kButtonClicked) {
    OnNextStepClicked();
    return true;
  }
  return AddServerPage::OnCommand(id, code, control);
}

void WizardAddServerToClusterFinishPage::ShowFinishCaption() {
  if (ui::PropertySheet* sheet = GetSheet()) {
    sheet->SetFinishText(Text(Choice() == kChoiceAddAnother ? "IDS_WIZARD_CREATE_TESSEL_CLUSTER_ADD_SERVER_BUTTON"
                                                      : "IDS_WIZARD_FINISH_BUTTON_CAPTION"));
  }
}

void WizardAddServerToClusterFinishPage::OnNextStepClicked() {
  ShowFinishCaption();
  State().SetAddAnotherServer(Choice() == kChoiceAddAnother);
}

bool WizardAddServerToClusterFinishPage::OnWizardFinish() {
  // Stored again here because a user who accepts the preselected choice never clicks, and
  // OnNextStepClicked then never runs.
  State().SetAddAnotherServer(Choice() == kChoiceAddAnother);
  return AddServerPage::OnWizardFinish();
}
