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
    // script for it (a sheet shown again would find none and be cancelled). Answers for as many
    // dialogs as a test may show, most of them left: whether the sheet came is the test's
    // script's own check (TearDown).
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
      }, ui::testing::kMayNotCome);
    }
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetClusterWizards(&wizards_);
  }
  void TearDown() override {
    if (bed_ == nullptr) return;
    EXPECT_FALSE(onSheet_ && !HasFatalFailure()) << "the wizard's sheet never showed";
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

// The address page's refusals and choices: an empty or non-IPv4 address stays with its message,
// a listed server's saved connection is taken whatever port is typed, and a server that is a
// node of another cluster is never offered.
TEST_F(ClusterWizardTest, TheAddressPageTakesListedServersByAddressAndRefusesOthers) {
  const SharedPtr<Cluster> east = ClusterOfNode1("east");
  const SharedPtr<Cluster> west(new Cluster("west"));
  ASSERT_TRUE(GetClustersStorage().AddCluster(west));
  // Node 2 connected with its CHAP login: the page takes it as it is.
  const SharedPtr<Connection> node2 = Saved(2, "root", "");
  node2->GetAuthentication()->Set(ServerAuthentication::kChap, false, false, "root", kPassword, "", "");
  script_.AnswerTaskDialog(ui::testing::PressButton(kTakePoolFolder));
  controller_.ConnectToHost(NodeHost(2), true, 1);
  ASSERT_EQ(node2->GetState(), Connection::kConnected);
  struct Refusal {
    const char* address;
    const char* message;
  };
  const Refusal refusals[] = {
      {"", "Host is not specified"},
      {"node.example", "IP Address is invalid"},
      {"10.1.2", "IP Address is invalid"},
      {"10.1.2.300", "IP Address is invalid"},
  };
  for (size_t i = 0; i < std::size(refusals); ++i) script_.AnswerTaskDialog(ui::testing::PressButton(kOk));
  std::vector<std::string> offered;
  onSheet_ = [&](AddServerToCluster& sheet) {
    ASSERT_EQ(sheet.GetActiveIndex(), kAddress);
    auto* box = sheet.HostAddressPage().GetControl<ui::ComboBox>(id::kList);
    for (int i = 0; i < box->GetCount(); ++i) offered.push_back(box->GetLBText(i));
    const size_t before = Messages().size();
    for (const Refusal& refusal : refusals) {
      TypeAddress(sheet, refusal.address);
      Next(sheet);
      EXPECT_EQ(sheet.GetActiveIndex(), kAddress) << refusal.address;
    }
    const std::vector<std::string> shown = Messages();
    std::vector<std::string> expected;
    for (const Refusal& refusal : refusals) expected.push_back(refusal.message);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end()), expected);
    // Node 2 is listed; the typed port is not read for it. West has no node yet: its networks
    // are chosen next.
    TypeAddress(sheet, Address(2), "9999");
    Next(sheet);
    EXPECT_EQ(sheet.GetActiveIndex(), kNetworks);
    EXPECT_EQ(sheet.GetConnection().Get(), node2.Get()) << "a listed server is its saved connection, whatever the port";
    sheet.PressButton(ui::psbtn::kCancel);
  };
  HostID added;
  controller_.RunAddServerToClusterWizard(added, west, {});
  EXPECT_EQ(offered, std::vector<std::string>{Address(2)}) << "node 1 is a node of east: not offered";
  EXPECT_TRUE(added.IsEmpty());
  EXPECT_EQ(west->GetNodeCount(), 0u);
  EXPECT_EQ(GetConnectionsStorage().GetCount(), 2) << "no connection of port 9999 was made";
}

// Back from the address page shows the given cluster chosen; a new name that page 0 stored
// already is refused on the second pass.
TEST_F(ClusterWizardTest, TheClusterPageRemembersTheChoiceAndANameItStoredIsTaken) {
  const SharedPtr<Cluster> east(new Cluster("east"));
  ASSERT_TRUE(GetClustersStorage().AddCluster(east));
  script_.AnswerTaskDialog(ui::testing::PressButton(kOk));
  script_.AnswerTaskDialog(ui::testing::PressButton(kOk));
  onSheet_ = [&](AddServerToCluster& sheet) {
    ASSERT_EQ(sheet.GetActiveIndex(), kAddress) << "a cluster given: the address page first";
    sheet.PressButton(ui::psbtn::kBack);
    ASSERT_EQ(sheet.GetActiveIndex(), kSelectCluster);
    WizardPageSelectCluster& select = sheet.SelectClusterPage();
    auto* list = select.GetControl<ui::ComboBox>(id::kList);
    EXPECT_EQ(list->GetCurSel(), 1) << "east is chosen";
    EXPECT_FALSE(select.GetDlgItem(id::kNewClusterName)->IsEnabled());
    ui::testing::PressKey(*list, ui::testing::Key::kUp);
    ASSERT_EQ(list->GetCurSel(), 0);
    Next(sheet);
    EXPECT_EQ(sheet.GetActiveIndex(), kSelectCluster) << "a new cluster without a name";
    select.SetDlgItemText(id::kNewClusterName, "west");
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kAddress);
    EXPECT_EQ(sheet.GetText(), "Add Server to west");
    sheet.PressButton(ui::psbtn::kBack);
    Next(sheet);
    EXPECT_EQ(sheet.GetActiveIndex(), kSelectCluster) << "west is stored already";
    sheet.PressButton(ui::psbtn::kCancel);
  };
  HostID added;
  controller_.RunAddServerToClusterWizard(added, east, {});
  EXPECT_TRUE(added.IsEmpty());
  const std::vector<std::string> shown = Messages();
  EXPECT_EQ(shown, (std::vector<std::string>{"Cluster Name is not specified", "Cluster already exists"}));
  EXPECT_EQ(GetClustersStorage().GetClusters()->size(), 2u) << "what page 0 stored stays after Cancel";
}

// The networks page's lists: each network once, a network that contains another's text as its
// own entry, and marks of the asynchronous column never read; Back leads past the login page.
TEST_F(ClusterWizardTest, TheNetworksPageCollectsEachNetworkOnce) {
  Saved(1, "root", kPassword);
  controller_.ConnectToHost(NodeHost(1), true, 1);
  const SharedPtr<Cluster> empty(new Cluster("empty"));
  ASSERT_TRUE(GetClustersStorage().AddCluster(empty));
  onSheet_ = [&](AddServerToCluster& sheet) {
    TypeAddress(sheet, Address(1));
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kNetworks);
    WizardPageClusterNetworks& page = sheet.NetworksPage();
    CInterfacesListReportControl& list = *page.GetList();
    EXPECT_EQ(list.records().GetCount(), 3u) << "node 1's client, sync and heartbeat interfaces";
    // The server is connected: Back leads to page 0; coming again asks the server again.
    sheet.PressButton(ui::psbtn::kBack);
    ASSERT_EQ(sheet.GetActiveIndex(), kSelectCluster);
    Next(sheet);
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kNetworks);
    EXPECT_EQ(list.records().GetCount(), 3u);
    // Rows of networks whose texts contain each other, in the order they are added.
    const char* rows[][2] = {{"110.0.0.1", "110.0.0.0"}, {"10.0.0.1", "10.0.0.0"}, {"10.0.0.2", "10.0.0.0"},
                             {"10.0.0.3", "10.0.0.0"}, {"10.9.0.1", "10.9.0.0"}};
    list.records().RemoveAll();
    for (const auto& row : rows) {
      list.AddRecord(std::make_unique<Record>(Address(1), row[0], row[1], "", 1, 0u, 1, 0u, 1, 0u, false));
    }
    list.Populate();
    list.RedrawInterfaces();
    const auto mark = [&](size_t row, int item) {
      static_cast<Record*>(list.records().all()[row].get())->Group(item).state = 1;
    };
    // Two interfaces of 10.0.0.0 for synchronisation, a third for heartbeat, and marks in the
    // asynchronous column, which neither list reads.
    mark(0, Record::kFirstGroupItem);
    mark(1, Record::kFirstGroupItem);
    mark(2, Record::kFirstGroupItem);
    mark(3, Record::kSecondGroupItem);
    mark(4, Record::kThirdGroupItem);
    std::string sync, heartbeat;
    page.CollectNetworks(sync, heartbeat, ";");
    EXPECT_EQ(sync, "110.0.0.0;10.0.0.0");
    EXPECT_EQ(heartbeat, "10.0.0.0");
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kFinish);
    EXPECT_EQ(empty->GetSyncChannelsText(";"), "10.0.0.0;110.0.0.0");
    EXPECT_EQ(empty->GetHeartbeatChannelsText(";"), "10.0.0.0");
    sheet.PressButton(ui::psbtn::kCancel);
  };
  HostID added;
  controller_.RunAddServerToClusterWizard(added, empty, {});
  EXPECT_EQ(empty->GetNodeCount(), 1u) << "the node added on the networks page stays after Cancel";
  EXPECT_TRUE(added.IsEmpty()) << "a cancelled run writes nothing to the servers";
}

// Hostile input and a server lost during the run: a huge address is refused like any other bad
// one; the new server saved by this run is taken again after Back (not refused as a second
// connection), and node 1 killed meanwhile leaves the networks page empty with its message.
TEST_F(ClusterWizardTest, AHugeAddressAndAServerKilledMidWizardKeepThePageWithItsMessage) {
  const SharedPtr<Cluster> empty(new Cluster("empty"));
  ASSERT_TRUE(GetClustersStorage().AddCluster(empty));
  for (int i = 0; i < 2; ++i) script_.AnswerTaskDialog(ui::testing::PressButton(kOk));
  script_.AnswerTaskDialog(ui::testing::PressButton(kTakePoolFolder));
  script_.AnswerTaskDialog(ui::testing::PressButton(kOk));
  size_t rowsAfterKill = 99;
  onSheet_ = [&](AddServerToCluster& sheet) {
    TypeAddress(sheet, std::string(100000, '9'));
    Next(sheet);
    TypeAddress(sheet, "10.0.0.1\n" + Address(1));
    Next(sheet);
    EXPECT_EQ(sheet.GetActiveIndex(), kAddress);
    TypeAddress(sheet, Address(1));
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kNetworks);
    nodes_->Kill(1);
    sheet.PressButton(ui::psbtn::kBack);
    Next(sheet);
    Next(sheet);
    ASSERT_EQ(sheet.GetActiveIndex(), kNetworks);
    rowsAfterKill = sheet.NetworksPage().GetList()->records().GetCount();
    Next(sheet);
    EXPECT_EQ(sheet.GetActiveIndex(), kNetworks);
    sheet.PressButton(ui::psbtn::kCancel);
  };
  HostID added;
  controller_.RunAddServerToClusterWizard(added, empty, {});
  EXPECT_EQ(rowsAfterKill, 0u);
  const std::vector<std::string> shown = Messages();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], "IP Address is invalid");
  EXPECT_EQ(shown[1], "IP Address is invalid");
  EXPECT_EQ(shown.back(), "Select Networks for Synchronization Channels");
  EXPECT_EQ(empty->GetNodeCount(), 0u);
  EXPECT_TRUE(added.IsEmpty());
}

}  // namespace
