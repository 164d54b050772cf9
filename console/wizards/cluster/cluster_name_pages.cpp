/*
 * Runs the two pages of the cluster creation wizard, which share no state directly but write the
 * user's answers into the choices object given to each through SetController. The name page checks
 * the name when Next is pressed and stores it only if it passes. The finish page stores whether a
 * server is to be added, on each radio click and again on Finish. Without a choices object the
 * pages still work, but nothing is stored.
 */
#include "console/wizards/cluster/cluster_name_pages.h"

#include "console/model/clusters_storage.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/wizard/property_sheet.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {
constexpr char kClusterTitle[] = "IDS_WIZARD_CREATE_TESSEL_CLUSTER_TITLE";
}  // namespace

WizardPageClusterCommonParameters::WizardPageClusterCommonParameters()
    : ClusterWizardPage(cluster_template::kClusterName, "IDS_WIZARD_CREATE_TESSEL_CLUSTER_COMMON_PAGE_HEADER") {}

bool WizardPageClusterCommonParameters::OnInitDialog() {
  if (!ClusterWizardPage::OnInitDialog()) return false;
  // Filled in when the dialog is created and not on each activation, so a name the user typed is
  // still there after coming back to the page.
  SetDlgItemText(cluster_id::kClusterName, kFirstName);
  return true;
}

bool WizardPageClusterCommonParameters::OnSetActive() {
  Activate(ui::pswizb::kNext, kClusterTitle);
  SetDlgItemText(cluster_id::kClusterNameLabel, Text("IDS_WIZARD_CREATE_TESSEL_CLUSTER_CLUSTER_NAME_LABEL"));
  return ClusterWizardPage::OnSetActive();
}

int WizardPageClusterCommonParameters::OnWizardNext() {
  const std::string name = ItemText(cluster_id::kClusterName);
  // A name of blanks alone names no cluster the user could tell apart in the tree.
  if (TrimWhiteSpace(name).empty()) return Refuse(Text("IDS_WIZARD_CREATE_TESSEL_CLUSTER_ERR_MSG_CLUSTER_NAME_IS_EMPTY"));
  // Trimming serves only the blank check above: the name is compared and stored as typed, so "
  // Lab" keeps its leading blank.
  if (GetClustersStorage().IsClusterNameUsed(name)) {
    return Refuse(Text("IDS_WIZARD_CREATE_TESSEL_CLUSTER_CLUSTER_ALREADY_EXISTS"));
  }
  if (choices_ != nullptr) choices_->SetClusterName(name);
  return 0;
}

WizardCreateClusterFinishPage::WizardCreateClusterFinishPage()
    : ClusterWizardPage(cluster_template::kClusterFinish, "IDS_WIZARD_CREATE_TESSEL_CLUSTER_FINISH_PAGE_HEADER") {}

bool WizardCreateClusterFinishPage::OnInitDialog() {
  if (!ClusterWizardPage::OnInitDialog()) return false;
  CheckRadioButton(cluster_id::kAddServer, cluster_id::kKeepEmpty, cluster_id::kAddServer);
  return true;
}

// Everything but a checked kKeepEmpty counts as 0, so with no button checked the answer is to add
// a server.
int WizardCreateClusterFinishPage::GetSelectedIndex() const {
  return GetCheckedRadioButton(cluster_id::kAddServer, cluster_id::kKeepEmpty) == cluster_id::kKeepEmpty ? 1 : 0;
}

bool WizardCreateClusterFinishPage::OnSetActive() {
  // The first choice is preselected, and it leads on to another wizard.
  Activate(ui::pswizb::kBack | ui::pswizb::kFinish, kClusterTitle, "IDS_WIZARD_NEXT_BUTTON_CAPTION");
  return ClusterWizardPage::OnSetActive();
}

// Handles clicks on the two radio buttons itself, keeping the Finish caption and the stored choice
// in step with the selection; all other commands go to the base page.
bool WizardCreateClusterFinishPage::OnCommand(int id, int code, ui::Window* control) {
  if ((id == cluster_id::kAddServer || id == cluster_id::kKeepEmpty) && code == ui::cmd::kButtonClicked) {
    const bool addServer = GetSelectedIndex() == 0;
    if (ui::PropertySheet* sheet = GetSheet()) {
      sheet->SetButtonText(ui::pswizb::kFinish, Text(addServer ? "IDS_WIZARD_CREATE_TESSEL_CLUSTER_ADD_SERVER_BUTTON"
                                                               : "IDS_WIZARD_FINISH_BUTTON_CAPTION"));
    }
    if (choices_ != nullptr) choices_->SetAddServer(addServer);
    return true;
  }
  return ClusterWizardPage::OnCommand(id, code, control);
}

bool WizardCreateClusterFinishPage::OnWizardFinish() {
  // The preselected button produces no click the user made, so the choice is stored here too;
  // otherwise finishing at once could leave it unset.
  if (choices_ != nullptr) choices_->SetAddServer(GetSelectedIndex() == 0);
  return ClusterWizardPage::OnWizardFinish();
}
