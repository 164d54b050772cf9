#include "console/pages/storage/clusters_general_page.h"

#include "console/controller/console_front_controller.h"
#include "console/model/cluster.h"

ClustersGeneralPage::ClustersGeneralPage()
    : OneTaskPage({kPageId, kTasksId, "ClustersGeneralPage", "IDS_CONSOLE_PAGE_CLUSTERS_GENERAL_CAPTION", "",
                   "IDS_CONSOLE_PAGE_CLUSTERS_GENERAL_TASK_ADD_CLUSTER",
                   "IDS_CONSOLE_PAGE_CLUSTERS_GENERAL_TASK_ADD_CLUSTER_DESC", kCreateClusterCommand,
                   kCreateClusterIcon}) {}

void ClustersGeneralPage::RunTask() {
  // The new cluster reaches the tree through the controller; the page has nothing to do with it.
  if (ConsoleFrontController* controller = GetFrontController()) controller->CreateCluster();
}
