#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "console/model/clusters_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/saved_connections.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"

namespace {

constexpr char kSavedTarget[] = "iqn.2026-12.local.lumivane:saved";
constexpr char kSavedDevice[] = "imagefile1";

// A connection filled from a storage node's replies is saved with the configuration file, read
// back by a new configuration manager, and logs in again with its saved login.
class ConnectionFromServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    FreeDeviceTypesRegistry();
    // The image files' type, of a module that the default product admits.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)),
        11111);
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(
        console_testing::StartLoggedInNode(data_.path(), node_, host_, &password_, &greeting_));
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
    FreeDeviceTypesRegistry();
    ReleaseLumivaneProductsRegistry();
  }
  // The XML body of a reply that `send` fetched.
  template <class Send>
  static std::string Body(Send send) {
    CLVResponse response;
    EXPECT_EQ(send(&response), 0);
    EXPECT_TRUE(response.IsOK()) << response.GetDescription();
    return response.GetXmlText();
  }

  model_testing::ScopedConfigHome home_;
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  std::string password_;
  std::string greeting_;
};

TEST_F(ConnectionFromServiceTest, AFilledConnectionIsSavedReadBackAndLogsInAgain) {
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, kSavedDevice, "C:\\saved.img", 8));
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kSavedTarget, "saved", false, "", 0), 0);
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kSavedTarget, kSavedDevice, 0), 0);

  ConfigurationManager configuration;
  ConnectionsStorage& store = GetConnectionsStorage();
  ASSERT_TRUE(store.AddConnection(host_, {}, "root",
                                  LumivaneProductDescriptor::ParseIdentification(greeting_), true));
  store.SetConnectionState(host_, Connection::kConnected, "root", password_);
  const SharedPtr<Connection> connection = store.FindConnection(host_);
  ASSERT_NE(connection.Get(), nullptr);
  connection->SetAutoconnect(true);
  connection->SetTargets(Body([&](CLVResponse* r) {
    return LumivaneFacade::GetListTargets(host_, r, 0);
  }));
  connection->SetDevices(Body([&](CLVResponse* r) {
    return LumivaneFacade::GetListDevice(host_, r, false, 0);
  }));
  ASSERT_NE(connection->FindTarget(kSavedTarget).Get(), nullptr);
  ASSERT_NE(connection->FindDevice(kSavedDevice).Get(), nullptr);
  EXPECT_EQ(connection->FindTarget(kSavedTarget)->GetDeviceCount(), 1) << "the device joined its target";

  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  groups.CreateServerGroup("Lab", "");
  groups.AddConnectionToGroup(groups.GetServerGroupAt(1), connection);
  const std::string key = host_.GetValueText();
  groups.AddTargetGroup(key, "Saved", "made here");
  // An unassigned target of a connected server joins the group on the first question.
  groups.AddTargetToGroup(key, groups.GetTargetGroup(key, "Saved"), kSavedTarget);
  EXPECT_EQ(groups.FindGroupOfTarget(key, kSavedTarget).Get(), groups.GetTargetGroup(key, "Saved").Get());
  SharedPtr<Cluster> cluster(new Cluster("east"));
  cluster->AddNode(connection);
  GetClustersStorage().AddCluster(cluster);
  ASSERT_TRUE(configuration.SaveConfiguration());
  std::ifstream file(home_.ConsoleFolder() + ConfigurationManager::kConfigurationFileName);
  const std::string written(std::istreambuf_iterator<char>(file), {});
  EXPECT_NE(written.find(kSavedTarget), std::string::npos);
  EXPECT_EQ(written.find(password_), std::string::npos) << "the saved login is sealed";
  const std::string product = connection->GetProductDescriptor()->GetProductName();

  // A new run: empty stores, the file read back.
  model_testing::ScopedConfigHome::ResetStores();
  ConfigurationManager reread;
  reread.LoadConfiguration();
  ConnectionsStorage& loaded = GetConnectionsStorage();
  loaded.RefreshProductInfo();
  ASSERT_EQ(loaded.GetCount(), 1);
  const SharedPtr<Connection> back = loaded.GetConnectionAt(0);
  EXPECT_TRUE(back->GetHostID().IsEqual(host_));
  EXPECT_EQ(back->GetLastLoginName(), "root");
  EXPECT_EQ(back->GetLastLoginPassword(), password_);
  EXPECT_TRUE(back->IsAutoconnect());
  EXPECT_EQ(back->GetState(), Connection::kNotConnected);
  EXPECT_EQ(back->GetProductDescriptor()->GetProductName(), product);
  EXPECT_TRUE(back->GetProductDescriptor()->IsValid());
  ConnectionsGroupsManager& groupsBack = GetConnectionsGroupsManager();
  ASSERT_EQ(groupsBack.GetServerGroups().size(), 2u);
  EXPECT_EQ(groupsBack.GetGroupConnections(groupsBack.GetServerGroupAt(1))->front().Get(),
            back.Get());
  const SharedPtr<Group> saved = groupsBack.GetTargetGroup(key, "Saved");
  ASSERT_NE(saved.Get(), nullptr);
  EXPECT_EQ(saved->GetDescription(), "made here");
  EXPECT_EQ(*saved->GetTargets(), std::vector<std::string>{kSavedTarget});
  ASSERT_EQ(GetClustersStorage().GetClusters()->size(), 1u);
  EXPECT_EQ(GetClustersStorage().FindClusterByHost(host_)->GetName(), "east");

  // The background tasks read the same connection.
  ASSERT_NE(GetSavedConnections(), nullptr);
  ASSERT_EQ(GetSavedConnections()->GetCount(), 1);
  EXPECT_TRUE(GetSavedConnections()->GetHostID(0).IsEqual(host_));
  EXPECT_FALSE(GetSavedConnections()->HasApplianceModel(0));

  // The saved login is the service's: a new session logs in with it and reads the same lists.
  LumivaneFacade::Shutdown();
  LumivaneFacade::Initialise(Profile::kConsole);
  std::string greeting;
  ASSERT_EQ(LumivaneFacade::Login(back->GetHostID(), &response, back->GetLastLoginName(),
                                  back->GetLastLoginPassword(), 0, &greeting),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  loaded.SetConnectionState(host_, Connection::kConnected, "", "");
  back->SetTargets(Body([&](CLVResponse* r) {
    return LumivaneFacade::GetListTargets(back->GetHostID(), r, 0);
  }));
  back->SetDevices(Body([&](CLVResponse* r) {
    return LumivaneFacade::GetListDevice(back->GetHostID(), r, false, 0);
  }));
  EXPECT_EQ(groupsBack.GetGroupTargets(key, saved).size(), 1u);
  EXPECT_EQ(back->FindTarget(kSavedTarget)->GetDeviceCount(), 1);
  EXPECT_EQ(back->GetLastLoginPassword(), password_) << "an empty password keeps the saved one";
}

}  // namespace
