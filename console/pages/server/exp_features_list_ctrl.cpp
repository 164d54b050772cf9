#include "console/pages/server/exp_features_list_ctrl.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"

void ExpFeaturesListCtrl::Fill(const SharedPtr<SnapinItem>& serverItem) {
  if (serverItem.Get() == nullptr) return;
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(serverItem->GetHostID());
  if (connection.Get() == nullptr) return;
  RemoveAllProperties();
  const SharedPtr<Connection::ExpFeatures> features = connection->GetExpFeatures();
  const bool releaseModules = features.Get() != nullptr && !features->empty() && (*features)[0]->status == "no";
  AddLinkGroup("IDS_HOST_CFG_PAGE_EXP_FEATURES_MODULES_STATUS",
               releaseModules ? "IDS_HOST_CFG_PAGE_EXP_FEATURES_ACTION_SWITCH_TO_EXP"
                              : "IDS_HOST_CFG_PAGE_EXP_FEATURES_ACTION_SWITCH_TO_RLS",
               releaseModules ? kSwitchToExperimental : kSwitchToRelease);
  if (features.Get() != nullptr) {
    int id = 0;
    for (const SharedPtr<ExpFeatureDescr>& feature : *features) AddProperty(id++, feature->module, feature->status, false);
  }
  Localize();
  Render();
}
