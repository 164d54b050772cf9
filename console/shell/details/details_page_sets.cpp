// The page sets of the details view, in the order they are made: a later set of a kind replaces
// an earlier one, and kinds listed together share one set of page objects.
#include "console/backup/console/archives_root_page.h"
#include "console/backup/console/esx_general_page.h"
#include "console/backup/console/esxs_page.h"
#include "console/backup/console/quarlen_root_general_page.h"
#include "console/controller/snapin_item.h"
#include "console/pages/devices/devices_list_page.h"
#include "console/pages/server/backup_infrastructure_general_page.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/pages/server/host_events_page.h"
#include "console/pages/server/host_general_page.h"
#include "console/pages/server/host_log_page.h"
#include "console/pages/server/host_log_page_vsa.h"
#include "console/pages/server/host_performance_page.h"
#include "console/pages/server/hosts_list_page.h"
#include "console/pages/server/hypervisor_log_page.h"
#include "console/pages/server/hypervisors_page.h"
#include "console/pages/server/physical_computers_page.h"
#include "console/pages/server/storage_pools_page.h"
#include "console/pages/server/storage_server_configuration_page.h"
#include "console/pages/server/storage_server_general_page.h"
#include "console/pages/server/targets_access_rights_page.h"
#include "console/pages/server/targets_authentication_page.h"
#include "console/pages/server/virtual_hosts_list_page.h"
#include "console/pages/storage/cluster_general_page.h"
#include "console/pages/storage/clustered_storage_page.h"
#include "console/pages/storage/clustered_storage_partners_page.h"
#include "console/pages/storage/clusters_general_page.h"
#include "console/pages/storage/device_general_page.h"
#include "console/pages/storage/lumivane_root_general_page.h"
#include "console/pages/storage/target/target_view_page_ex.h"
#include "console/pages/storage/target/targets_list_page.h"
#include "console/pages/storage/targets_group_view_page.h"
#include "console/pages/storage/xen_general_page.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "platform/ui/tabs/tab_control.h"

namespace {

// A new page of class `Page` with its window made as a child of `tabs` (by the page's own
// creation, given `arguments`).
template <class Page, class... Arguments>
SharedPtr<IConsoleSnapInView> MakePage(ui::TabControl& tabs, Arguments... arguments) {
  auto* page = new Page();
  const SharedPtr<IConsoleSnapInView> held(page);
  page->Create(&tabs, arguments...);
  return held;
}

}  // namespace

void ConsoleSnapinDetailsView::BuildPageSets() {
  using Item = SnapinItem;
  ui::TabControl& tabs = *tabs_;
  AddPageSet({Item::kServersRoot, Item::kBackupRoot}, {MakePage<LumivaneRootGeneralPage>(tabs)});
  AddPageSet({Item::kClustersRoot}, {MakePage<ClustersGeneralPage>(tabs)});
  AddPageSet({Item::kCluster, Item::kClusterDevicesList, Item::kClusterServersList},
             {MakePage<ClusterGeneralPage>(tabs)});
  AddPageSet({Item::kClusterDevice},
             {MakePage<ClusteredStoragePage>(tabs), MakePage<ClusteredStoragePartnersPage>(tabs)});
  AddPageSet({Item::kBackupRoot}, {MakePage<QuarlenRootGeneralPage>(tabs)});
  AddPageSet({Item::kBackupServersList}, {MakePage<BackupInfrastructureGeneralPage>(tabs)});
  AddPageSet({Item::kServerGroup}, {MakePage<HostsListPage>(tabs)});
  AddPageSet({Item::kTargetGroup}, {MakePage<TargetsGroupViewPage>(tabs)});
  AddPageSet({Item::kServer},
             {MakePage<HostGeneralPage>(tabs), MakePage<HostConfigurationPage>(tabs),
              MakePage<TargetsAuthenticationPage>(tabs), MakePage<TargetsAccessRightsPage>(tabs),
              MakePage<HostLogPage>(tabs), MakePage<HostLogPageVSA>(tabs), MakePage<HostEventsPage>(tabs),
              MakePage<HostPerformancePage>(tabs, 0)});
  AddPageSet({Item::kTarget}, {MakePage<TargetViewPageEx>(tabs)});
  AddPageSet({Item::kTargetsList}, {MakePage<TargetsListPage>(tabs)});
  AddPageSet({Item::kArchivesList, Item::kStoragePool}, {MakePage<ArchivesRootPage>(tabs)});
  AddPageSet({Item::kBackupServer},
             {MakePage<StorageServerGeneralPage>(tabs), MakePage<StorageServerConfigurationPage>(tabs),
              MakePage<HypervisorLogPage>(tabs, HypervisorLogPage::kBackupServerMode)});
  AddPageSet({Item::kStoragePools}, {MakePage<StoragePoolsPage>(tabs)});
  AddPageSet({Item::kPhysicalMachines}, {MakePage<PhysicalComputersPage>(tabs)});
  AddPageSet({Item::kHyperVServers, Item::kHyperVServerGroup}, {MakePage<HypervisorsPage>(tabs)});
  AddPageSet({Item::kEsxServers, Item::kEsxServerGroup}, {MakePage<ESXsPage>(tabs)});
  AddPageSet({Item::kEsxServer}, {MakePage<ESXGeneralPage>(tabs), MakePage<VirtualHostsListPage>(tabs)});
  AddPageSet({Item::kXenServers}, {MakePage<XENGeneralPage>(tabs)});
  AddPageSet({Item::kHypervisor},
             {MakePage<VirtualHostsListPage>(tabs), MakePage<HypervisorLogPage>(tabs, HypervisorLogPage::kHypervisorMode)});
  AddPageSet({Item::kDevicesList}, {MakePage<DevicesListPage>(tabs)});
  AddPageSet({Item::kDevice}, {MakePage<DeviceGeneralPage>(tabs)});
}
