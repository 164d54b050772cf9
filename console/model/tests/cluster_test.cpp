#include <gtest/gtest.h>

#include <string>

#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "model_fixtures.h"

namespace {

using model_testing::FreshDeviceTypes;

SharedPtr<Connection> Server(const char* address) {
  return SharedPtr<Connection>(new Connection(HostID("", address, "3261"), {}, "", {}, true));
}

TEST(ClusterTest, EveryChangeCountsInTheSettingsVersion) {
  model_testing::ScopedConfigHome home;
  Cluster cluster("east");
  EXPECT_EQ(cluster.GetSettingsVersion(), 1u);
  EXPECT_EQ(cluster.GetGUID().size(), 36u);
  EXPECT_EQ(cluster.GetGUID().find_first_not_of("0123456789abcdef-"), std::string::npos);
  EXPECT_NE(Cluster("east").GetGUID(), cluster.GetGUID());
  EXPECT_TRUE(cluster.IsAnyNodeConnected()) << "a cluster without nodes";
  EXPECT_EQ(cluster.GetNodesText(","), "");

  const SharedPtr<Connection> a = Server("127.1.0.1");
  EXPECT_TRUE(cluster.AddNode(a));
  EXPECT_FALSE(cluster.AddNode(Server("127.1.0.1"))) << "the same server";
  EXPECT_FALSE(cluster.AddNode({}));
  EXPECT_EQ(cluster.GetSettingsVersion(), 2u);
  EXPECT_FALSE(cluster.IsAnyNodeConnected());
  a->SetState(Connection::kConnected);
  EXPECT_TRUE(cluster.IsAnyNodeConnected());
  cluster.AddNode(Server("127.1.0.2"));
  EXPECT_EQ(cluster.GetNodesText(","), "127.1.0.1:3261,127.1.0.2:3261");

  cluster.AddSyncChannels("10.1.0.0,,10.0.0.0", ",");
  EXPECT_EQ(cluster.GetSettingsVersion(), 5u) << "two pieces, the empty one changes nothing";
  cluster.AddSyncChannel("10.0.0.0");
  EXPECT_EQ(cluster.GetSettingsVersion(), 6u) << "a channel already there counts again";
  cluster.AddHeartbeatChannel("10.2.0.0");
  EXPECT_EQ(cluster.GetSyncChannelsText(","), "10.0.0.0,10.1.0.0");
  EXPECT_EQ(cluster.GetChannelsText(","), "10.0.0.0,10.1.0.0,10.2.0.0");
  EXPECT_TRUE(cluster.HasHeartbeatChannel("10.2.0.0"));

  const uint32_t before = cluster.GetSettingsVersion();
  cluster.RemoveNode(Server("127.1.0.2"));
  cluster.RemoveNode(a);
  EXPECT_EQ(cluster.GetNodeCount(), 0u);
  EXPECT_EQ(cluster.GetSettingsVersion(), before + 3) << "two removals and the cleared channels";
  EXPECT_EQ(cluster.GetChannelsText(","), "");
}

TEST(ClusterTest, ServerNetworksMustCoverEveryChannel) {
  Cluster cluster("east");
  std::string missing;
  EXPECT_FALSE(cluster.CheckServerNetworks(nullptr, missing));
  const NetworkInterfaceAddresses none;
  EXPECT_TRUE(cluster.CheckServerNetworks(&none, missing));
  EXPECT_EQ(missing, "");
  cluster.AddSyncChannel("10.0.0.0");
  cluster.AddSyncChannel("127.0.0.0");
  cluster.AddHeartbeatChannel("10.2.0.0");
  const NetworkInterfaceAddresses interfaces = {
      {"10.0.0.5", {"10.0.0.5", "255.255.255.0", "3260", -1}},
      {"127.0.0.1", {"127.0.0.1", "255.0.0.0", "3260", -1}},
  };
  EXPECT_FALSE(cluster.CheckServerNetworks(&interfaces, missing));
  EXPECT_EQ(missing, "127.0.0.0;10.2.0.0") << "a loopback interface covers nothing";
}

TEST(ClustersStorageTest, NamesAreUniqueWithCase) {
  model_testing::ScopedConfigHome home;
  ClustersStorage& clusters = GetClustersStorage();
  const SharedPtr<Cluster> east(new Cluster("east"));
  EXPECT_TRUE(clusters.AddCluster(east));
  EXPECT_FALSE(clusters.AddCluster(SharedPtr<Cluster>(new Cluster("east"))));
  EXPECT_TRUE(clusters.AddCluster(SharedPtr<Cluster>(new Cluster("East"))));
  EXPECT_EQ(clusters.GetClusters()->size(), 2u);
  EXPECT_EQ(clusters.FindClusterByGUID("").Get(), nullptr);
  EXPECT_EQ(clusters.FindClusterByGUID(east->GetGUID()).Get(), east.Get());
  const SharedPtr<Connection> node = Server("127.1.0.1");
  GetConnectionsStorage().Add(node);
  east->AddNode(node);
  EXPECT_EQ(clusters.FindClusterByHost(HostID("", "127.1.0.1", "3261")).Get(), east.Get());
  clusters.RemoveCluster(SharedPtr<Cluster>(new Cluster("east")));
  EXPECT_FALSE(clusters.IsClusterNameUsed("east"));
  EXPECT_TRUE(clusters.IsClusterNameUsed("East"));
}

// Mirrored devices on two servers, the first naming its partner's target ("0x2" partners, one
// of them on no server of the cluster), beside a plain image device.
TEST(ClusteredStoragesTest, OneStoragePerMirrorAcrossTheServers) {
  model_testing::ScopedConfigHome home;
  FreshDeviceTypes registry;
  ReleaseLumivaneProductsRegistry();
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  // The mirror plug-in's type, whose module id text names the plug-in, and the image files'.
  registry->AddDeviceType(SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane",
                                                               {}, "Mirror", false)),
                          11111);
  registry->AddDeviceType(model_testing::Type("imagefile", "Vorlanset"), 11111);

  const auto server = [](const char* address, const std::string& targets,
                         const std::string& devices) {
    SharedPtr<Connection> connection = Server(address);
    connection->SetIdentificationText("");
    connection->SetTargets("<response>" + targets + "</response>");
    connection->SetDevices("<response>" + devices + "</response>");
    return connection;
  };
  const auto target = [](const char* name) {
    return std::string("<Target><TargetName>") + name + "</TargetName></Target>";
  };
  const SharedPtr<Connection> first = server(
      "127.1.0.1", target("mirror-a") + target("plain"),
      "<Device><DeviceName>HAImage1</DeviceName><DeviceType>Duplane</DeviceType>"
      "<TargetName>mirror-a</TargetName><state>0</state><ha_partner_nodes_count>0x2</ha_partner_nodes_count>"
      "<ha_partner_node1_target_name>mirror-b</ha_partner_node1_target_name>"
      "<ha_partner_node2_target_name>mirror-elsewhere</ha_partner_node2_target_name>"
      "<ha_synch_status>1</ha_synch_status><size>64</size><storage>imagefile1</storage></Device>"
      "<Device><DeviceName>imagefile1</DeviceName><DeviceType>Vorlanset</DeviceType>"
      "<TargetName>plain</TargetName></Device>");
  const SharedPtr<Connection> second = server(
      "127.1.0.2", target("mirror-b"),
      "<Device><DeviceName>HAImage7</DeviceName><DeviceType>Duplane</DeviceType>"
      "<TargetName>mirror-b</TargetName><state>0</state><ha_partner_nodes_count>1</ha_partner_nodes_count>"
      "<ha_partner_node1_target_name>mirror-a</ha_partner_node1_target_name></Device>");
  ASSERT_EQ(first->GetDevices()->size(), 2u);

  Cluster cluster("east");
  cluster.AddNode(first);
  cluster.AddNode(second);
  const SharedPtr<Cluster::Storages> storages = cluster.GetClusteredStorages();
  ASSERT_EQ(storages->size(), 1u) << "the partner's copy is not listed again";
  const SharedPtr<StorageDescriptor> storage = storages->front();
  ASSERT_EQ(storage->GetNodeCount(), 2u) << "the partner on no cluster server is left out";
  EXPECT_EQ(storage->GetNode(1)->GetConnection().Get(), second.Get());
  EXPECT_EQ(storage->GetSize(), 64u * 1024 * 1024);
  EXPECT_EQ(storage->GetUnderlyingDeviceType(), "Vorlanset");
  EXPECT_EQ(storage->GetName(), "mirror-a") << "a target without an alias names the storage by its name";
  EXPECT_TRUE(storage->ContainsTarget("MIRROR-B"));
  EXPECT_TRUE(storage->IsNodeDevice(second->GetHostID(), "HAImage7"));
  EXPECT_FALSE(storage->IsNodeDevice(second->GetHostID(), "haimage7")) << "with case";
  EXPECT_FALSE(storage->IsSynchronized()) << "the second copy has no status";
  ui::Image icon;
  EXPECT_EQ(storage->GetStatus(&icon), "OK");
  const SharedPtr<Device> failed = second->FindDevice("HAImage7");
  failed->SetParameter("state", "2");
  failed->UpdateState();
  EXPECT_EQ(failed->GetStateKind(), 4);
  EXPECT_EQ(storage->GetStatus(&icon), failed->GetStateText()) << "an error state is the status";
  EXPECT_EQ(storage->GetDeviceInTrouble().Get(), failed.Get());
  failed->SetParameter("state", "0");
  failed->UpdateState();
  EXPECT_TRUE(cluster.HasClusteredStorage(storage));
  EXPECT_EQ(cluster.FindStorageNode("plain")->GetDevice()->GetDeviceName(), "imagefile1");
  EXPECT_EQ(cluster.FindStorageNode("none").Get(), nullptr);

  // A hostile partner count costs nothing and finds nothing more.
  first->FindDevice("HAImage1")->SetParameter("ha_partner_nodes_count", "4294967295");
  EXPECT_EQ(cluster.GetClusteredStorages()->front()->GetNodeCount(), 2u);
  first->FindDevice("HAImage1")->SetParameter("ha_partner_nodes_count", "");
  EXPECT_EQ(cluster.GetClusteredStorages()->front()->GetNodeCount(), 1u);
  ReleaseLumivaneProductsRegistry();
}

}  // namespace
