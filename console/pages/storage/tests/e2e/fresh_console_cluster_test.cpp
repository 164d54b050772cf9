// A console that knows no cluster yet, in its main window under the offscreen platform over two
// storage nodes of one loopback address each (tests/support StorageNodes), both connected: the
// tree shows the Clusters folder all the same, its page's "Create new Cluster" runs the cluster
// creation wizard, and its Add Server runs the add-server-to-cluster wizard on the new cluster for
// node 2, whose one network carries the cluster's synchronisation and heartbeat; the cluster
// then holds the node and the network, and the tree shows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/cluster_wizards.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/clusters_general_page.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/pages/storage/tests/e2e/mirror_cluster_window.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/controller/snapin_item.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/cluster_wizards.h"
#include "console/wizards/cluster/create_tessel_cluster_wizard.h"
#include "console/wizards/coded/add_server/add_server_templates.h"
#include "console/wizards/coded/add_server/wizard_page_cluster_networks.h"
#include "console/wizards/coded/add_server/wizard_page_host_address.h"
#include "console/wizards/coded/add_server_to_cluster.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/sheet_constants.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::StorageNodes;
using Record = CInterfacesListReportRecord;

// Nodes count from 1. The HostID comes from the same helper that LogInAsRoot and
// ConnectSecondServer use, address plus control port, so an entry stored under one is found again
// under the other.
HostID NodeOf(size_t n) { return MirrorHost(n); }

// Overrides the node start of the window fixture and adds a second connected server. Three steps
// depend on order: the logins in StartNode, then node 2's connection, then a reopened window that
// has both servers.
class FreshConsoleCluster : public MainWindowOverNode {
 protected:
  // Compared with the sheet's GetActiveIndex, so the order here must match the order of the
  // wizard's pages: kSelectCluster is 0 and kFinish is 4.
  enum AddServerPage { kSelectCluster, kAddress, kAuthentication, kNetworks, kFinish };

  // Both nodes logged in, each with the folder of its storage pools set (what an administrator
  // answers at a server's first login), so that no question interrupts the wizards.
  ::testing::AssertionResult StartNode() override {
    std::string error;
    if (!nodes_.StartAll(&error)) return ::testing::AssertionFailure() << error;
    // Stops at the first node that fails. The login has to come first, as ConnectSecondServer
    // later marks node 2 connected and reads its targets without logging in.
    for (size_t n = 1; n <= nodes_.count(); ++n) {
      if (::testing::AssertionResult loggedIn = LogInAsRoot(nodes_, n); !loggedIn) return loggedIn;
      CLVResponse option;
      if (LumivaneFacade::SetSrvOptionsParam(NodeOf(n), &option, "DefaultStoragePoolPath", "C:\\images", 0) != 0) {
        return ::testing::AssertionFailure() << "node " << n << ": " << option.GetDescription();
      }
    }
    // Node 1 is the fixture's own server; node 2 is added in SetUp.
    host_ = NodeOf(1);
    return ::testing::AssertionSuccess();
  }
  void SetUp() override {
    MainWindowOverNode::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code below would run with no window.
    if (HasFatalFailure()) return;
    // The controller and the wizards are handed over as plain pointers to members, which is why
    // TearDown sets both back to null.
    SetFrontController(&controller_);
    controller_.SetClusterWizards(&wizards_);
    // Node 2 as an administrator's Add Server saves it; it joins the cluster.
    ASSERT_NE(ConnectSecondServer(controller_, 2, true).Get(), nullptr);
    ASSERT_TRUE(GetClustersStorage().GetClusters()->empty()) << "a console that knows no cluster";
    // The window as start-up makes it over both servers.
    CloseWindow();
    // Building the window again gives a tree made after node 2 was connected.
    ASSERT_TRUE(OpenWindow());
  }
  void TearDown() override {
    // Walks a copy of the list, because RemoveCluster changes the list itself. This takes away the
    // cluster made by the wizard, so the next fixture starts with none.
    for (const SharedPtr<Cluster>& cluster : std::vector<SharedPtr<Cluster>>(*GetClustersStorage().GetClusters())) {
      GetClustersStorage().RemoveCluster(cluster);
    }
    controller_.SetClusterWizards(nullptr);
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(NodeOf(2));
    MainWindowOverNode::TearDown();
  }
  static std::string Shot(const char* name) { return ui::testing::ScreenshotPath("clusters", name); }

  // Two nodes; count() bounds the login loop, and node 2 is the one that joins the cluster.
  StorageNodes nodes_{2, test_support::NodeOptions{std::nullopt, {}, 30000}};
  ClusterWizards wizards_;
  ui::testing::ModalScript script_;
};

// Both dialog answers are queued before the click that needs them. The click then runs the two
// wizards, and the checks after it look at what they left behind.
TEST_F(FreshConsoleCluster, TheClustersFolderMakesTheFirstClusterAndItsServerJoinsThroughTheSecondWizard) {
  ASSERT_NE(FindRow("Clusters", SnapinItem::kClustersRoot), nullptr) << "the folder is there without a cluster";
  Select("Clusters", SnapinItem::kClustersRoot);
  auto* page = dynamic_cast<ClustersGeneralPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  ui::markup::Element* link = pane_testing::ByTag(page->tasks().GetMarkupElement(), "Hyperlink", "33969");
  ASSERT_NE(link, nullptr) << "Create new Cluster";
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clusters_folder_without_cluster")));

  // Filled by the two answers below through reference captures; the order of the entries shows
  // which wizard ran first.
  std::vector<std::string> walked;
  std::string syncNetwork;
  // An ASSERT in here leaves the lambda, not the test. The later comparison of walked still
  // catches a wrong dialog, since the entry is pushed after the type check.
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    auto* wizard = dynamic_cast<CreateTesselClusterWizard*>(&dialog);
    ASSERT_NE(wizard, nullptr) << "a dialog of another kind: " << dialog.GetText();
    walked.push_back("creation");
    wizard->NamePage().SetDlgItemText(cluster_id::kClusterName, "fresh");
    wizard->PressButton(ui::psbtn::kNext);
    // Index 1 is the finish page; a refused name would leave the wizard on index 0.
    ASSERT_EQ(wizard->GetActiveIndex(), 1);
    // This choice on the last page is what brings up the second wizard, answered by the next
    // script entry.
    ASSERT_TRUE(wizard->FinishPage().PressButton(cluster_id::kAddServer)) << "add a server to it at once";
    wizard->PressButton(ui::psbtn::kFinish);
  });
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    auto* sheet = dynamic_cast<AddServerToCluster*>(&dialog);
    ASSERT_NE(sheet, nullptr) << "a dialog of another kind: " << dialog.GetText();
    walked.push_back("add server");
    // The sheet passes over kSelectCluster, index 0, as the new cluster is already known. Messages
    // are pumped until the address page is the active one.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet->GetActiveIndex() == kAddress; })) << "the cluster is given";
    EXPECT_EQ(sheet->GetText(), "Add Server to fresh");
    sheet->HostAddressPage().GetControl<ui::ComboBox>(add_server_id::kList)->SetText(StorageNodes::AddressOf(2));
    sheet->PressButton(ui::psbtn::kNext);
    // The authentication page may or may not be stopped at, so Next is pressed again only if it
    // is; both paths must end at index 3, kNetworks.
    if (sheet->GetActiveIndex() == kAuthentication) sheet->PressButton(ui::psbtn::kNext);
    ASSERT_EQ(sheet->GetActiveIndex(), kNetworks) << "the connected server goes on to its networks";
    CInterfacesListReportControl& list = *sheet->NetworksPage().GetList();
    Record* own = nullptr;
    // Rows are matched by address, and the pointer stays owned by the list.
    for (const auto& record : list.records().all()) {
      auto* row = static_cast<Record*>(record.get());
      if (row->GetText(Record::kAddressItem) == StorageNodes::AddressOf(2)) own = row;
    }
    ASSERT_NE(own, nullptr) << "the node's one address is a row";
    // The one cell clicked on this page. The same network is expected below for both
    // synchronisation and heartbeat.
    ClickReportBox(list, list.FindRow(own), Record::kFirstGroupItem);
    // Copied out now, since the row belongs to the wizard's list and the text is compared after
    // the wizard has closed.
    syncNetwork = own->GetText(Record::kNetworkItem);
    EXPECT_TRUE(ui::testing::SaveScreenshot(*sheet, Shot("fresh_cluster_networks")));
    sheet->PressButton(ui::psbtn::kNext);
    // If the page did not advance, the last task dialog shown is printed as the reason; the empty
    // check keeps back() off an empty list.
    ASSERT_EQ(sheet->GetActiveIndex(), kFinish) << (script_.task_dialogs_shown().empty() ? std::string() : script_.task_dialogs_shown().back().main_instruction + " " + script_.task_dialogs_shown().back().content);
    ASSERT_TRUE(sheet->FinishPage().PressButton(add_server_id::kFinishChoice));
    // The last button is pressed once its text reads "Finish", and messages are pumped until then.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet->GetDlgItem(ui::sheet_id::kWizardFinish)->GetText() == "Finish"; }));
    sheet->PressButton(ui::psbtn::kFinish);
  });
  ui::testing::Click(page->tasks(), pane_testing::LinkCentreOf(*link));
  EXPECT_EQ(walked, (std::vector<std::string>{"creation", "add server"}));
  EXPECT_EQ(script_.unanswered(), 0);

  ASSERT_EQ(GetClustersStorage().GetClusters()->size(), 1u);
  const SharedPtr<Cluster> fresh = GetClustersStorage().GetClusters()->front();
  EXPECT_EQ(fresh->GetName(), "fresh");
  // Must hold before GetNode(0) is used.
  ASSERT_EQ(fresh->GetNodeCount(), 1u);
  // Both servers are connected, so this proves that the typed address, not node 1, decided the
  // member.
  EXPECT_TRUE(fresh->GetNode(0)->GetHostID().IsEqual(NodeOf(2)));
  EXPECT_EQ(syncNetwork, "127.0.0.0");
  // Equality with the bare network also proves there is a single channel, as a second would add a
  // ";" and another address.
  EXPECT_EQ(fresh->GetSyncChannelsText(";"), syncNetwork);
  EXPECT_EQ(fresh->GetHeartbeatChannelsText(";"), syncNetwork) << "the one network carries the heartbeat too";
  Select("fresh", SnapinItem::kCluster);
  ASSERT_NE(Tree().GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(Tree().GetSelectedItem()->GetCluster()->GetName(), "fresh");
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("fresh_cluster_in_tree")));
}

}  // namespace
