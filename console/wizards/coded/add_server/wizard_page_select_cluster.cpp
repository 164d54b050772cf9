#include "console/wizards/coded/add_server/wizard_page_select_cluster.h"

#include <string>

#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/add_server_wizard_state.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/wizard/sheet_constants.h"

using namespace add_server_id;

WizardPageSelectCluster::WizardPageSelectCluster()
    : AddServerPage(add_server_template::kSelectCluster,
                    "IDS_WIZARD_ADD_SERVER_TO_CLUSTER_SELECT_CLUSTER_HEADER") {}

bool WizardPageSelectCluster::OnInitDialog() {
  if (!AddServerPage::OnInitDialog()) return false;
  auto* list = GetControl<ui::ComboBox>(kList);
  if (list == nullptr) return true;
  list->AddString(Text("IDS_WIZARD_ADD_SERVER_TO_CLUSTER_CREATE_NEW_CLUSTER_STR"));
  const SharedPtr<Cluster> current = State().GetCluster();
  int selected = -1;
  clusters_.clear();
  for (const SharedPtr<Cluster>& cluster : *GetClustersStorage().GetClusters()) {
    list->AddString(cluster->GetName());
    clusters_.push_back(cluster);
    if (current.Get() != nullptr && cluster->IsSameCluster(current)) {
      selected = static_cast<int>(clusters_.size());
    }
  }
  // Chosen from code, the name controls stay off until the user changes the choice.
  if (selected >= 0) list->SetCurSel(selected);
  return true;
}

bool WizardPageSelectCluster::OnSetActive() {
  Activate(ui::pswizb::kNext, false);
  return AddServerPage::OnSetActive();
}

bool WizardPageSelectCluster::OnCommand(int id, int code, ui::Window* control) {
  if (id == kList && code == ui::cmd::kComboSelChange) {
    OnClusterSelChange();
    return true;
  }
  return AddServerPage::OnCommand(id, code, control);
}

void WizardPageSelectCluster::OnClusterSelChange() {
  const auto* list = GetControl<ui::ComboBox>(kList);
  if (list == nullptr || list->GetCurSel() < 0) return;
  const bool creating = list->GetCurSel() == 0;
  EnableDlgItem(kNewClusterLabel, creating);
  EnableDlgItem(kNewClusterName, creating);
}

int WizardPageSelectCluster::OnWizardNext() {
  const auto* list = GetControl<ui::ComboBox>(kList);
  const int position = list != nullptr ? list->GetCurSel() : -1;
  const std::string empty = Text("IDS_WIZARD_CREATE_TESSEL_CLUSTER_ERR_MSG_CLUSTER_NAME_IS_EMPTY");
  if (position < 0) return Refuse(empty);
  if (position >= 1) {
    if (static_cast<size_t>(position) > clusters_.size()) return -1;
    State().SetCluster(clusters_[position - 1]);
    return 0;
  }
  const std::string name = ItemText(kNewClusterName);
  if (name.empty()) return Refuse(empty);
  ClustersStorage& storage = GetClustersStorage();
  if (storage.IsClusterNameUsed(name)) {
    return Refuse(Text("IDS_WIZARD_CREATE_TESSEL_CLUSTER_CLUSTER_ALREADY_EXISTS"));
  }
  const SharedPtr<Cluster> cluster(new Cluster(name));
  if (!storage.AddCluster(cluster)) {
    // The next page needs a cluster: a refused one keeps this page.
    GetLogManager().LogError(0, "WizardPageSelectCluster::OnWizardNext>> Cluster %s already exists",
                             name.c_str());
    return -1;
  }
  State().SetCluster(cluster);
  return 0;
}
