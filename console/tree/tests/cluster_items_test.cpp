// The clusters branch of the tree over clusters of no, one and two servers: the items' rows,
// menus, children and their existence once the cluster is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/device_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/storage_descriptor.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/model/tests/model_fixtures.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapin_cluster_device.h"
#include "console/tree/snapin_clusters.h"
#include "console/tree/tests/item_rows.h"
#include "console/tree/tests/menu_entries.h"
#include "platform/ui/menu/menu.h"

namespace {

using tree_testing::Entries;
using tree_testing::RowOf;

// Each test starts from two connected servers whose devices name each other's targets as partners,
// which is what lets a cluster of both show one storage instead of two. Clusters go into the
// process-wide clusters storage, so TearDown has to empty it or the next test would list
// leftovers.
class ClusterItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Display names such as "Servers" are compared as English text, so the language is set before
    // an item is made.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    // The registry is shared by the whole process, so it is released first and the load checked
    // here is this test's own. A failed assertion in SetUp also keeps the test body from running.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    // The mirror plug-in's type, whose module id text names the plug-in.
    types_->AddDeviceType(SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane", {}, "Mirror", false)),
                          11111);
    // The servers' devices take their types as they are read.
    east_ = Server("127.1.0.41", "mirror-a", "mirror-b", Connection::kConnected);
    // The mirror image of the east server: its target is mirror-b and its partner mirror-a, so the
    // two devices point at each other.
    west_ = Server("127.1.0.42", "mirror-b", "mirror-a", Connection::kConnected);
  }
  void TearDown() override {
    // The loop walks a copy of the list, because RemoveCluster changes the list it would otherwise
    // be iterating.
    for (const SharedPtr<Cluster>& cluster : std::vector<SharedPtr<Cluster>>(*GetClustersStorage().GetClusters())) {
      GetClustersStorage().RemoveCluster(cluster);
    }
  }
  // A server holding one mirrored device on target `target` whose partner is on `partner`.
  static SharedPtr<Connection> Server(const char* address, const std::string& target, const std::string& partner,
                                      int state) {
    // The port is the same for each server, so only the address tells their host ids apart.
    SharedPtr<Connection> server(new Connection(HostID("", address, "3261"), {}, "", {}, true));
    server->SetIdentificationText("");
    server->SetState(state);
    // The alias is built from the target name, for example "mirror-a alias", and is the text a
    // clustered storage later shows as its name.
    server->SetTargets("<response><Target><TargetName>" + target + "</TargetName><TargetAlias>" + target +
                       " alias</TargetAlias></Target></response>");
    // The device type must match the one registered in SetUp. The partner count stays 1 even when
    // `partner` is empty, as for the server "lone".
    server->SetDevices("<response><Device><DeviceName>HA-" + target + "</DeviceName><DeviceType>Duplane</DeviceType>"
                       "<TargetName>" + target + "</TargetName><state>0</state>"
                       "<ha_partner_nodes_count>1</ha_partner_nodes_count><ha_partner_node1_target_name>" + partner +
                       "</ha_partner_node1_target_name></Device></response>");
    return server;
  }
  // Builds a cluster and puts it in the shared storage, where it stays until TearDown. The order
  // of `nodes` matters: it decides the order of the listed servers and which target alias names
  // the storage.
  SharedPtr<Cluster> Kept(const std::string& name, const std::vector<SharedPtr<Connection>>& nodes) {
    SharedPtr<Cluster> cluster(new Cluster(name));
    for (const SharedPtr<Connection>& node : nodes) cluster->AddNode(node);
    EXPECT_TRUE(GetClustersStorage().AddCluster(cluster));
    return cluster;
  }
  // Returns the entries of the first submenu, or an empty list if there is none. The sign after an
  // entry's id is part of the comparison, so a changed sign fails a test just as a missing entry
  // does.
  static std::vector<std::string> MenuOf(const SharedPtr<SnapinItem>& item) {
    ui::Menu menu;
    // The ASSERT macros cannot be used in a function that returns a value, so a failed fill does
    // not stop here, and the submenu is checked for null before it is read.
    EXPECT_TRUE(item->FillContextMenu(menu, 0)) << item->GetKind();
    return menu.GetSubMenu(0) != nullptr ? Entries(*menu.GetSubMenu(0)) : std::vector<std::string>();
  }
  // Mode 1 asks for the children in the tree and mode 2 for those in the list. The returned count
  // must agree with the vector, so callers need only look at the vector.
  static std::vector<SharedPtr<SnapinItem>> Children(const SharedPtr<SnapinItem>& item, int mode) {
    std::vector<SharedPtr<SnapinItem>> children;
    const int count = item->GetChildren(children, mode);
    EXPECT_EQ(count, static_cast<int>(children.size()));
    return children;
  }

  // Declared first and so destroyed last: the servers and device types are released while this
  // home is still in place.
  model_testing::ScopedConfigHome home_;
  model_testing::FreshDeviceTypes types_;
  SnapinsStorage& storage_ = GetSnapinsStorage();
  SharedPtr<Connection> east_;
  SharedPtr<Connection> west_;
};

TEST_F(ClusterItemsTest, MenusFollowTheClustersNodesAndTheirConnections) {
  const SharedPtr<Connection> down = Server("127.1.0.43", "lone", "", Connection::kNotConnected);
  struct Case {
    const char* name;
    std::vector<SharedPtr<Connection>> nodes;
    std::vector<std::string> cluster;  // the cluster's menu
    const char* storageEntry;          // 33976 in the folders' menus
  };
  // 33972 gets a minus only where a node is not connected, so a cluster without nodes keeps the
  // plus. 33976 needs two nodes: none or one gives "33976-", east and west together give "33976+".
  // 33978 does not depend on the nodes.
  const Case cases[] = {
      {"none", {}, {"33972+", "33976-", "33978+"}, "33976-"},
      {"one", {east_}, {"33972+", "33976-", "33978+"}, "33976-"},
      {"one down", {down}, {"33972-", "33976-", "33978+"}, "33976-"},
      {"two", {east_, west_}, {"33972+", "33976+", "33978+"}, "33976+"},
  };
  for (const Case& c : cases) {
    const SharedPtr<Cluster> cluster = Kept(c.name, c.nodes);
    EXPECT_EQ(MenuOf(storage_.CreateClusterItem(cluster)), c.cluster) << c.name;
    // Both folders carry 33976 alone, with the same sign as in the cluster's own menu.
    EXPECT_EQ(MenuOf(storage_.CreateClusterServersItem(cluster)), std::vector<std::string>{c.storageEntry}) << c.name;
    EXPECT_EQ(MenuOf(storage_.CreateClusterDevicesItem(cluster)), std::vector<std::string>{c.storageEntry}) << c.name;
  }
  EXPECT_EQ(MenuOf(storage_.CreateClustersItem()), std::vector<std::string>{"33969+"});
  // The loop's clusters are all still stored, so the last one is "two". A case added after it
  // would change which cluster is picked here.
  const SharedPtr<Cluster> two = GetClustersStorage().GetClusters()->back();
  ASSERT_EQ(two->GetClusteredStorages()->size(), 1u);
  EXPECT_EQ(MenuOf(storage_.CreateClusterDeviceItem(two, two->GetClusteredStorages()->front())),
            std::vector<std::string>{"34114+"});
}

TEST_F(ClusterItemsTest, TheBranchListsClustersTheirServersInNodeOrderAndTheirStorages) {
  Kept("empty", {});
  // West goes in first although its address is the higher one, so a list sorted by address would
  // fail the order checks below.
  const SharedPtr<Cluster> cluster = Kept("pair", {west_, east_});
  const std::vector<SharedPtr<SnapinItem>> clusters = Children(storage_.CreateClustersItem(), 1);
  ASSERT_EQ(clusters.size(), 2u);
  EXPECT_EQ(clusters[0]->GetDisplayName(), "empty");
  EXPECT_EQ(clusters[1]->GetDisplayName(), "pair");
  EXPECT_EQ(Children(storage_.CreateClustersItem(), 2).size(), 2u) << "lists show the clusters too";

  const std::vector<SharedPtr<SnapinItem>> folders = Children(clusters[1], 1);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0]->GetKind(), SnapinItem::kClusterServersList);
  EXPECT_EQ(folders[0]->GetDisplayName(), "Servers");
  EXPECT_EQ(folders[1]->GetKind(), SnapinItem::kClusterDevicesList);
  // A cluster shows its two folders in the tree only, while the clusters item above gives its
  // children in both modes.
  EXPECT_EQ(Children(clusters[1], 2).size(), 0u);

  const std::vector<SharedPtr<SnapinItem>> servers = Children(folders[0], 1);
  ASSERT_EQ(servers.size(), 2u);
  for (std::size_t i = 0; i < servers.size(); ++i) {
    EXPECT_EQ(servers[i]->GetKind(), SnapinItem::kServer);
    EXPECT_EQ(servers[i]->GetParentKind(), SnapinItem::kClusterServersList);
    EXPECT_EQ(servers[i]->GetCluster().Get(), cluster.Get());
  }
  EXPECT_TRUE(servers[0]->GetHostID().IsEqual(west_->GetHostID())) << "node order";
  EXPECT_TRUE(servers[1]->GetHostID().IsEqual(east_->GetHostID()));
  EXPECT_EQ(Children(folders[0], 2).size(), 0u);
  // The cluster without nodes still has its servers folder; the index 0 relies on that.
  EXPECT_EQ(Children(Children(clusters[0], 1)[0], 1).size(), 0u) << "a cluster without nodes lists no server";

  const std::vector<SharedPtr<SnapinItem>> storages = Children(folders[1], 1);
  // Each server reports one device, and the two are joined because each names the other's target
  // as its partner.
  ASSERT_EQ(storages.size(), 1u) << "one storage across both nodes";
  EXPECT_EQ(storages[0]->GetKind(), SnapinItem::kClusterDevice);
  // West is the first node and its target is mirror-b. In the rows test below east comes first,
  // and the same kind of storage is called "mirror-a alias".
  EXPECT_EQ(storages[0]->GetDisplayName(), "mirror-b alias") << "the first node's target alias";
  EXPECT_EQ(storages[0]->GetStorageDescriptor()->GetNodeCount(), 2u);
  EXPECT_EQ(Children(storages[0], 1).size(), 0u);
}

TEST_F(ClusterItemsTest, ItemsAreEqualByClusterNameAndStorageAndGoWithTheirCluster) {
  const SharedPtr<Cluster> cluster = Kept("pair", {east_, west_});
  const SharedPtr<StorageDescriptor> storage = cluster->GetClusteredStorages()->front();
  // The items are made once and kept through the removal below, so IsExist has to look at the
  // current storage instead of an answer from their creation.
  const SharedPtr<SnapinItem> items[] = {storage_.CreateClusterItem(cluster), storage_.CreateClusterServersItem(cluster),
                                         storage_.CreateClusterDevicesItem(cluster),
                                         storage_.CreateClusterDeviceItem(cluster, storage)};
  // The same storage seen from its partner's side: its first node is the other server's.
  SharedPtr<StorageDescriptor> fromPartner(new StorageDescriptor());
  // The nodes are added in reverse, 1 before 0, so equality cannot rest on comparing the first
  // nodes alone.
  fromPartner->AddNode(storage->GetNode(1));
  fromPartner->AddNode(storage->GetNode(0));
  EXPECT_TRUE(items[3]->IsEqual(storage_.CreateClusterDeviceItem(cluster, fromPartner)));
  SharedPtr<StorageDescriptor> none(new StorageDescriptor());
  EXPECT_FALSE(items[3]->IsEqual(storage_.CreateClusterDeviceItem(cluster, none)));

  // Neither cluster is put into the storage: equality works on the name and needs neither the same
  // object nor a stored cluster.
  SharedPtr<Cluster> namesake(new Cluster("pair"));
  SharedPtr<Cluster> another(new Cluster("Pair"));
  EXPECT_TRUE(items[0]->IsEqual(storage_.CreateClusterItem(namesake)));
  EXPECT_FALSE(items[0]->IsEqual(storage_.CreateClusterItem(another))) << "names compare with case";
  EXPECT_FALSE(items[0]->IsEqual(storage_.CreateClusterServersItem(cluster))) << "another kind";
  EXPECT_TRUE(storage_.CreateClustersItem()->IsEqual(storage_.CreateClustersItem()));

  for (const SharedPtr<SnapinItem>& item : items) EXPECT_TRUE(item->IsExist()) << item->GetKind();
  EXPECT_FALSE(storage_.CreateClusterDeviceItem(cluster, none)->IsExist()) << "a storage the cluster lacks";
  // `cluster` still holds the object after this call, so the items stop existing because the
  // storage no longer lists it, not because it was destroyed.
  GetClustersStorage().RemoveCluster(cluster);
  for (const SharedPtr<SnapinItem>& item : items) EXPECT_FALSE(item->IsExist()) << item->GetKind();
  EXPECT_TRUE(storage_.CreateClustersItem()->IsExist());
}

TEST_F(ClusterItemsTest, RowsShowTheirCaptionsAndIcons) {
  const SharedPtr<Cluster> cluster = Kept("pair", {east_, west_});
  struct Case {
    SharedPtr<SnapinItem> item;
    const char* row;
  };
  // The cluster and its servers folder share both icon numbers, while the storages folder and the
  // storage itself have their own. The storage is named after east's target, since east is the
  // first node.
  const Case cases[] = {
      {storage_.CreateClustersItem(), "7000 Clusters, 188, 34101"},
      {storage_.CreateClusterItem(cluster), "7200 pair, 34100, 33990"},
      {storage_.CreateClusterServersItem(cluster), "7800 Servers, 34100, 33990"},
      {storage_.CreateClusterDevicesItem(cluster), "7400 Clustered Storages, 34120, 34118"},
      {storage_.CreateClusterDeviceItem(cluster, cluster->GetClusteredStorages()->front()),
       "7600 mirror-a alias, 34119, 34117"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowOf(*c.item), c.row);
    EXPECT_TRUE(c.item->GetHostID().IsEqual(HostID())) << "no connection of their own";
  }
}

}  // namespace
