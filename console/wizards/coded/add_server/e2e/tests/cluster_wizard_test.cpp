// The add-server-to-cluster wizard's real sheet under the offscreen platform against storage
// nodes on a network of the test's own, where each node has a client, a synchronisation and a
// heartbeat address: node 1 takes the console's default login, node 2's control accounts take
// CHAP logins only. The wizard runs through the controller, which writes the cluster's options
// to the nodes afterwards.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/cluster_wizards.h"
#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server_to_cluster.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "control_client/facade/facade.h"
#include "foundation/network/address_text.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/sheet_constants.h"
#include "tests/support/network_bed/network_bed.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::NetworkBed;
using test_support::StorageNodes;
using Record = CInterfacesListReportRecord;
namespace id = add_server_id;

constexpr char kPassword[] = "cluster-wizard-secret";
constexpr int kOk = 1;
// The second button of a failed connection's box: Cancel, no further attempt.
constexpr int kNoRetry = 31;
// After a node's first login the console asks to take the node's storage pool folder: yes.
constexpr int kTakePoolFolder = 30;
enum Page { kSelectCluster, kAddress, kAuthentication, kNetworks, kFinish };

std::string Address(size_t n) { return NetworkBed::ClientAddress(n); }
HostID NodeHost(size_t n) { return HostID(Address(n), "3261"); }

// Node 2's control accounts: CHAP only, under the login "root" and the shared secret.
void MakeChapOnly(const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::ofstream file(folder + "/control_accounts.conf");
  file << "Login=root\nPassword=" << kPassword << "\nCHAPClientName=root\nCHAPClientSecret=" << kPassword
       << "\nAuthMode=chap\n";
}

class ClusterWizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before the console's options or a node exist: the password both sides take.
    setenv("LUMIVANE_CONTROL_PASSWORD", kPassword, 1);
    SetUpConsoleForTests();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    if (const std::string why = NetworkBed::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    bed_ = std::make_unique<NetworkBed>(2);
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(2, options, bed_->Placements());
    MakeChapOnly(nodes_->node(2).data_folder);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    // The waits of logins and commands end by themselves; the wizard's sheet runs the test's
    // script for it (a sheet shown again would find none and be cancelled).
    for (int i = 0; i < 64; ++i) {
      script_.AnswerDialog([this](ui::Dialog& dialog) {
        auto* sheet = dynamic_cast<AddServerToCluster*>(&dialog);
        if (sheet == nullptr) return;
        const std::function<void(AddServerToCluster&)> run = std::move(onSheet_);
        onSheet_ = nullptr;
        if (run) {
          run(*sheet);
        } else {
          ADD_FAILURE() << "a sheet the test did not expect";
          sheet->PressButton(ui::psbtn::kCancel);
        }
      });
    }
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetClusterWizards(&wizards_);
  }
  void TearDown() override {
    if (bed_ == nullptr) return;
    for (const SharedPtr<Cluster>& cluster : std::vector<SharedPtr<Cluster>>(*GetClustersStorage().GetClusters())) {
      GetClustersStorage().RemoveCluster(cluster);
    }
    for (size_t n = 1; n <= 3; ++n) {
      if (const SharedPtr<Connection> saved = GetConnectionsStorage().FindConnection(NodeHost(n)); saved.Get()) {
        GetConnectionsGroupsManager().RemoveConnectionFromGroups(saved);
        GetConnectionsStorage().RemoveConnection(NodeHost(n));
      }
    }
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    nodes_.reset();
    bed_.reset();
  }

  // A saved connection of node `n`, not connected, with that saved login.
  SharedPtr<Connection> Saved(size_t n, const std::string& name = "", const std::string& password = "") {
    const SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(NodeHost(n), basic, name, {}, true));
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(NodeHost(n));
    connection->SetLastLogin(name, password);
    GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection);
    return connection;
  }
  // A cluster of node 1, connected, whose networks are those node 1 reports for its address and
  // for another of its interfaces.
  SharedPtr<Cluster> ClusterOfNode1(const std::string& name) {
    const SharedPtr<Connection> node1 = Saved(1, "root", kPassword);
    script_.AnswerTaskDialog(ui::testing::PressButton(kTakePoolFolder));
    controller_.ConnectToHost(NodeHost(1), true, 1);
    EXPECT_EQ(node1->GetState(), Connection::kConnected);
    NetworkInterfaceAddresses interfaces;
    controller_.GetHostNetworkInterfaces(NodeHost(1), nullptr, interfaces);
    const SharedPtr<Cluster> cluster(new Cluster(name));
    cluster->AddSyncChannel(NetworkOf(interfaces, NetworkBed::Channel::kSync));
    cluster->AddHeartbeatChannel(NetworkOf(interfaces, NetworkBed::Channel::kHeartbeat));
    cluster->AddNode(node1);
    EXPECT_TRUE(GetClustersStorage().AddCluster(cluster));
    return cluster;
  }

  // The network of node 1's address for that channel, as the node reports it.
  std::string NetworkOf(const NetworkInterfaceAddresses& interfaces, NetworkBed::Channel channel) const {
    const auto found = interfaces.find(bed_->ChannelAddress(1, channel));
    EXPECT_NE(found, interfaces.end());
    return found != interfaces.end() ? GetNetworkAddress(found->second.address, found->second.mask) : std::string();
  }
  static void Next(AddServerToCluster& sheet) { sheet.PressButton(ui::psbtn::kNext); }
  static void TypeAddress(AddServerToCluster& sheet, const std::string& address, const std::string& port = "") {
    WizardPageHostAddress& page = sheet.HostAddressPage();
    page.GetControl<ui::ComboBox>(id::kList)->SetText(address);
    if (!port.empty()) page.SetDlgItemText(id::kPort, port);
  }
  static std::string Shot(const char* name) { return ui::testing::ScreenshotPath("wizards", name); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : script_.task_dialogs_shown()) texts.push_back(shown.main_instruction + shown.content);
    return texts;
  }

  std::unique_ptr<NetworkBed> bed_;
  std::unique_ptr<StorageNodes> nodes_;
  ConsoleFrontController controller_;
  NoConnectDialogs dialogs_;
  ClusterWizards wizards_;
  ui::testing::ModalScript script_;
  std::function<void(AddServerToCluster&)> onSheet_;
};

// A new cluster: page 0 names it, the address page adds node 1 as a new saved connection and
// connects it with the default login, and the networks page lists node 1's interfaces without
// the loopback one; the marked networks become the cluster's and node 1 its first node.
TEST_F(ClusterWizardTest, ANewClusterTakesNode1WithNetworksFromItsInterfaces) {
  std::string syncNetwork, heartbeatNetwork;
  script_.AnswerTaskDialog(ui::testing::PressButton(kTakePoolFolder));
  onSheet_ = [&](AddServerToCluster& sheet) {
    ASSERT_EQ(sheet.GetActiveIndex(), kSelectCluster) << "no cluster given: the wizard starts on page 0";
    WizardPageSelectCluster& select = sheet.SelectClusterPage();
    EXPECT_FALSE(select.GetDlgItem(id::kNewClusterName)->IsEnabled());
    ui::testing::PressKey(*select.GetDlgItem(id::kList), ui::testing::Key::kDown);
    EXPECT_TRUE(select.GetDlgItem(id::kNewClusterName)->IsEnabled()) << "choosing <Create new Cluster> asks a name";
    select.SetDlgItemText(id::kNewClusterName, "east");
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kAddress);
    EXPECT_EQ(sheet.GetText(), "Add Server to east");
    TypeAddress(sheet, Address(1));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, Shot("cluster_address")));
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kNetworks) << "node 1 took the default login; the cluster is empty";
    CInterfacesListReportControl& list = *sheet.NetworksPage().GetList();
    std::vector<std::string> addresses;
    for (const auto& record : list.records().all()) {
      addresses.push_back(static_cast<Record*>(record.get())->GetText(Record::kAddressItem));
    }
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), "127.0.0.1"), 0) << "loopback is never a row";
    ASSERT_EQ(std::count(addresses.begin(), addresses.end(), Address(1)), 1);
    const std::string syncAddress = bed_->ChannelAddress(1, NetworkBed::Channel::kSync);
    const std::string heartbeatAddress = bed_->ChannelAddress(1, NetworkBed::Channel::kHeartbeat);
    ASSERT_EQ(std::count(addresses.begin(), addresses.end(), syncAddress), 1);
    ASSERT_EQ(std::count(addresses.begin(), addresses.end(), heartbeatAddress), 1);
    const auto rowOf = [&](const std::string& address) -> Record& {
      for (const auto& record : list.records().all()) {
        auto* row = static_cast<Record*>(record.get());
        if (row->GetText(Record::kAddressItem) == address) return *row;
      }
      return *static_cast<Record*>(list.records().all().front().get());
    };
    const auto click = [&](const std::string& address, int item) {
      ClickReportBox(list, list.FindRow(&rowOf(address)), item);
    };
    // Sync and heartbeat on the synchronisation address, then heartbeat only: the columns
    // exclude each other, so the first mark goes.
    click(syncAddress, Record::kFirstGroupItem);
    click(syncAddress, Record::kSecondGroupItem);
    EXPECT_FALSE(rowOf(syncAddress).Group(Record::kFirstGroupItem).IsChecked(0));
    script_.AnswerTaskDialog(ui::testing::PressButton(kOk));
    Next(sheet);
    EXPECT_EQ(sheet.GetActiveIndex(), kNetworks) << "no synchronisation network marked";
    click(syncAddress, Record::kFirstGroupItem);
    click(heartbeatAddress, Record::kSecondGroupItem);
    syncNetwork = rowOf(syncAddress).GetText(Record::kNetworkItem);
    heartbeatNetwork = rowOf(heartbeatAddress).GetText(Record::kNetworkItem);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, Shot("cluster_networks")));
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kFinish);
    ui::Window* finish = sheet.GetDlgItem(ui::sheet_id::kWizardFinish);
    EXPECT_EQ(finish->GetText(), "Add Server") << "adding another is the first choice";
    const auto shows = [&](const char* caption) {
      return ui::testing::PumpUntil([&] { return finish->GetText() == caption; });
    };
    EXPECT_TRUE(sheet.FinishPage().PressButton(id::kFinishChoice));
    EXPECT_TRUE(shows("Finish"));
    EXPECT_TRUE(sheet.FinishPage().PressButton(id::kAddAnother));
    EXPECT_TRUE(shows("Add Server"));
    EXPECT_TRUE(sheet.FinishPage().PressButton(id::kFinishChoice));
    EXPECT_TRUE(shows("Finish"));
    sheet.PressButton(ui::psbtn::kFinish);
  };
  HostID added;
  controller_.RunAddServerToClusterWizard(added, {}, {});
  EXPECT_TRUE(added.IsEqual(NodeHost(1)));
  ASSERT_EQ(GetClustersStorage().GetClusters()->size(), 1u);
  const SharedPtr<Cluster> east = GetClustersStorage().GetClusters()->front();
  EXPECT_EQ(east->GetName(), "east");
  ASSERT_EQ(east->GetNodeCount(), 1u);
  EXPECT_TRUE(east->GetNode(0)->GetHostID().IsEqual(NodeHost(1)));
  EXPECT_EQ(east->GetSyncChannelsText(";"), syncNetwork);
  EXPECT_EQ(east->GetHeartbeatChannelsText(";"), heartbeatNetwork);
  EXPECT_EQ(GetConnectionsStorage().FindConnection(NodeHost(1))->GetState(), Connection::kConnected);
  EXPECT_EQ(Messages().back(), "Select Networks for Synchronization Channels");
  EXPECT_EQ(script_.unanswered(), 0) << ::testing::PrintToString(script_.dialogs_shown());
}

// Node 2, listed but not connected, refuses the default login: the authentication page takes a
// CHAP login, stores it as the connection's authentication (no secret as a saved password),
// connects, and the server joins the cluster of node 1; the wizard closes without its finish
// page and the controller takes the run as applied.
TEST_F(ClusterWizardTest, ANodeOfChapLoginsOnlyPassesWithChapAndJoinsWithoutTheFinishPage) {
  const SharedPtr<Cluster> east = ClusterOfNode1("east");
  const SharedPtr<Connection> node2 = Saved(2, "root", "");
  std::vector<int> pages;
  const size_t before = Messages().size();
  script_.AnswerTaskDialog(ui::testing::PressButton(kOk));  // the basic login is refused
  script_.AnswerTaskDialog(ui::testing::PressButton(kTakePoolFolder));
  onSheet_ = [&](AddServerToCluster& sheet) {
    pages.push_back(sheet.GetActiveIndex());
    TypeAddress(sheet, Address(2));
    Next(sheet);
    pages.push_back(sheet.GetActiveIndex());
    WizardPageAuthSettings& login = sheet.AuthSettingsPage();
    ASSERT_EQ(login.SelectedKind(), WizardPageAuthSettings::Kind::kBasic);
    login.SetDlgItemText(id::kName, "root");
    login.SetDlgItemText(id::kSecret, kPassword);
    Next(sheet);
    pages.push_back(sheet.GetActiveIndex());
    const std::vector<std::string> shown = Messages();
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end()),
              std::vector<std::string>{"Cannot connect to Server, User Name or Password is invalid"})
        << "a basic login is refused by node 2";
    ui::testing::PressKey(*login.GetDlgItem(id::kList), ui::testing::Key::kDown);
    ASSERT_EQ(login.SelectedKind(), WizardPageAuthSettings::Kind::kChap);
    EXPECT_EQ(login.GetDlgItemText(id::kNameLabel), "Local Name");
    EXPECT_TRUE(login.GetDlgItem(id::kMutualChap)->IsVisible());
    EXPECT_FALSE(login.GetDlgItem(id::kPeerName)->IsEnabled()) << "no mutual CHAP: no peer";
    login.SetDlgItemText(id::kName, "root");
    login.SetDlgItemText(id::kSecret, kPassword);
    login.SetDlgItemText(id::kPeerName, "never-sent");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, Shot("cluster_authentication")));
    Next(sheet);
  };
  HostID added;
  controller_.RunAddServerToClusterWizard(added, east, {});
  EXPECT_EQ(pages, (std::vector<int>{kAddress, kAuthentication, kAuthentication}));
  EXPECT_TRUE(added.IsEqual(NodeHost(2)));
  ASSERT_EQ(east->GetNodeCount(), 2u);
  EXPECT_TRUE(east->GetNode(1)->GetHostID().IsEqual(NodeHost(2)));
  EXPECT_EQ(node2->GetState(), Connection::kConnected);
  const SharedPtr<ServerAuthentication> stored = node2->GetAuthentication();
  EXPECT_EQ(stored->GetType(), ServerAuthentication::kChap);
  EXPECT_EQ(stored->GetCHAPDescriptor().GetLocalSecret(), kPassword);
  EXPECT_TRUE(stored->GetCHAPDescriptor().GetPeerName().empty());
  EXPECT_TRUE(node2->GetLastLoginPassword().empty()) << "a CHAP secret is never kept as a password";
  EXPECT_EQ(script_.unanswered(), 0) << ::testing::PrintToString(script_.dialogs_shown());
}

// A listed server that cannot be reached keeps its saved login: the default login replaces it
// only after the server took that login.
TEST_F(ClusterWizardTest, AnUnreachableServerKeepsItsSavedLogin) {
  const SharedPtr<Cluster> east = ClusterOfNode1("east");
  nodes_->Kill(2);
  const SharedPtr<Connection> node2 = Saved(2, "admin", "kept-secret");
  script_.AnswerTaskDialog(ui::testing::PressButton(kNoRetry));
  int page = -1;
  onSheet_ = [&](AddServerToCluster& sheet) {
    TypeAddress(sheet, Address(2));
    Next(sheet);
    page = sheet.GetActiveIndex();
    sheet.PressButton(ui::psbtn::kCancel);
  };
  HostID added;
  controller_.RunAddServerToClusterWizard(added, east, {});
  EXPECT_EQ(page, kAddress);
  EXPECT_EQ(node2->GetLastLoginName(), "admin");
  EXPECT_EQ(node2->GetLastLoginPassword(), "kept-secret");
  EXPECT_EQ(east->GetNodeCount(), 1u);
  EXPECT_TRUE(added.IsEmpty());
}

}  // namespace
