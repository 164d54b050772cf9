// The cluster pages in the main window under the offscreen platform over a live mirror: two
// storage nodes of tests/support MirrorNodes (short fault times), each loading the mirror
// plug-in, the console logged in to both and holding them as one cluster. The cluster page
// reports the mirror against both servers and its links select in the real tree; the storage
// page shows the mirror and copies its serial id; the partners page asks both nodes for their
// channels and a tile's task opens on the server's configuration page; the clusters root's link
// runs the console's own cluster wizard; the mirrored device's page shows its health. And what
// an outsider does to them: a node killed while the partners page asks it, a peer that answers
// with hostile texts, many clicks.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/cluster_wizards.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/pages/storage/cluster_general_page.h"
#include "console/pages/storage/clustered_storage_page.h"
#include "console/pages/storage/clustered_storage_partners_page.h"
#include "console/pages/storage/clusters_general_page.h"
#include "console/pages/storage/device_general_page.h"
#include "console/pages/storage/tests/e2e/mirror_cluster_window.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_target.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/cluster_wizards.h"
#include "console/wizards/cluster/create_tessel_cluster_wizard.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/report/report_record.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/sheet_constants.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/freeze.h"

namespace {

using test_support::ChildProcess;
using test_support::MirrorNodes;
using test_support::StorageNodes;

std::string Shot(const char* name) { return ui::testing::ScreenshotPath("storage_pages", name); }

class ClusterPagesOnMirror : public MirrorClusterWindow {};

TEST_F(ClusterPagesOnMirror, TheClusterPageReportsTheMirrorAgainstBothServersAndItsLinksSelectInTheTree) {
  Select("pair", SnapinItem::kCluster);
  auto* page = Current<ClusterGeneralPage>();
  ASSERT_NE(page, nullptr);
  ClustersReportCtrl& report = page->report();
  ASSERT_EQ(report.GetColumnCount(), 4);
  std::vector<std::string> captions;
  for (int i = 0; i < 4; ++i) captions.push_back(report.GetColumn(i)->caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Storage Alias", "Storage State", StorageNodes::AddressOf(1),
                                                StorageNodes::AddressOf(2)}));
  ASSERT_EQ(report.records().GetCount(), 1);
  const ui::ReportRecord& row = *report.records().GetAt(0);
  EXPECT_EQ(row.GetItem(0)->text, alias_);
  EXPECT_EQ(row.GetItem(1)->text, "OK") << "both nodes in step";
  EXPECT_EQ(row.GetItem(2)->text, "Synchronous");
  EXPECT_EQ(row.GetItem(3)->text, "Synchronous");
  EXPECT_GE(report.GetRowRect(0).Height(), 25) << "the row holds its cells' markup whole";
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("cluster_on_mirror")));

  // The cluster's two folders show the same page, reloaded with their item.
  for (const auto& [caption, kind] : {std::pair{"Servers", SnapinItem::kClusterServersList},
                                      std::pair{"Clustered Storages", SnapinItem::kClusterDevicesList}}) {
    Select(caption, kind);
    EXPECT_EQ(Current<ClusterGeneralPage>(), page) << caption;
    EXPECT_EQ(page->report().records().GetCount(), 1) << caption;
  }

  // Node 2's role selects its target below node 2 in the cluster's servers folder.
  Select("pair", SnapinItem::kCluster);
  ClickIn(report, report.GetCellRect(0, 3));
  ASSERT_NE(Selected().Get(), nullptr);
  EXPECT_EQ(Selected()->GetKind(), SnapinItem::kTarget);
  ASSERT_NE(Selected()->GetTarget().Get(), nullptr);
  EXPECT_EQ(Selected()->GetTarget()->GetName(), MirrorNodes::TargetOf(2));
  EXPECT_TRUE(Selected()->GetHostID().IsEqual(MirrorHost(2)));
  EXPECT_EQ(SelectedAncestors(), (std::vector<int>{SnapinItem::kServer, SnapinItem::kClusterServersList,
                                                   SnapinItem::kCluster, SnapinItem::kClustersRoot}))
      << "the row in the cluster's folder";

  // Node 1's column header selects node 1 there.
  Select("pair", SnapinItem::kCluster);
  ClickIn(report, report.GetHeaderRect(2));
  ASSERT_NE(Selected().Get(), nullptr);
  EXPECT_EQ(Selected()->GetKind(), SnapinItem::kServer);
  EXPECT_TRUE(Selected()->GetHostID().IsEqual(MirrorHost(1)));
  EXPECT_EQ(Selected()->GetParentKind(), SnapinItem::kClusterServersList);

  // The alias selects the clustered storage.
  Select("pair", SnapinItem::kCluster);
  ClickIn(report, report.GetCellRect(0, 0), 12);
  ASSERT_NE(Selected().Get(), nullptr);
  EXPECT_EQ(Selected()->GetKind(), SnapinItem::kClusterDevice);
  EXPECT_NE(Current<ClusteredStoragePage>(), nullptr);
}

TEST_F(ClusterPagesOnMirror, TheStoragePageShowsTheMirrorAndCopiesExactlyItsSerialId) {
  auto* page = StoragePage<ClusteredStoragePage>(ClusteredStoragePage::kPageId);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(controls_testing::WithText(page->header().GetMarkupElement(), alias_), nullptr);
  const std::string serial = mirror_->DescriptionValue(1, "ha_serialid_string");
  ASSERT_FALSE(serial.empty()) << mirror_->Description(1);
  ui::markup::Element* properties = page->properties().GetMarkupElement();
  ASSERT_NE(properties, nullptr);
  for (const std::string& shown : {std::string("16 MB"), serial, std::string("OK")}) {
    EXPECT_NE(controls_testing::WithText(properties, shown), nullptr) << shown << " in "
                                                                       << pane_testing::TextsOf(page->properties());
  }
  // Both nodes in step: both commands are links.
  ui::markup::Element* actions = page->actions().GetMarkupElement();
  EXPECT_NE(pane_testing::ByTag(actions, "Hyperlink", "34114"), nullptr) << pane_testing::TextsOf(page->actions());
  EXPECT_NE(pane_testing::ByTag(actions, "Hyperlink", "34118"), nullptr);

  ui::SetClipboardText("before");
  ui::markup::Element* copy = pane_testing::ByTag(properties, "Hyperlink", "34119");
  ASSERT_NE(copy, nullptr);
  ui::testing::Click(page->properties(), pane_testing::LinkCentreOf(*copy));
  EXPECT_EQ(ui::GetClipboardText(), serial);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clustered_storage_on_mirror")));
}

TEST_F(ClusterPagesOnMirror, ThePartnersPageShowsBothNodesAndATilesTaskOpensOnTheServersConfigurationPage) {
  auto* page = StoragePage<ClusteredStoragePartnersPage>(4087);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->tiles().visibleTiles().size(), 2u);
  for (size_t n = 1; n <= 2; ++n) {
    const SharedPtr<StorageNodeDescriptor> node = page->tiles().tile(static_cast<int>(n - 1)).GetNode();
    ASSERT_NE(node.Get(), nullptr);
    EXPECT_TRUE(node->GetConnection()->GetHostID().IsEqual(MirrorHost(n)));
    EXPECT_NE(page->tiles().tile(static_cast<int>(n - 1)).GetMarkupText().find(StorageNodes::AddressOf(n) + ":3261"),
              std::string::npos);
  }
  // Each node's channels as its partner reports them: node 1's selected first.
  ASSERT_EQ(page->channels().size(), 2u) << Logs();
  for (size_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE(testing::Message() << "node " << n);
    if (n == 2) ui::testing::Click(page->tiles().tile(1), {5, 5});
    EXPECT_TRUE(page->tiles().GetSelectedNode()->GetConnection()->GetHostID().IsEqual(MirrorHost(n)));
    const std::string rows = pane_testing::TextsOf(page->properties());
    EXPECT_NE(rows.find(MirrorNodes::kDeviceName), std::string::npos) << rows;
    const std::string channels = page->channelRows().GetMarkupText();
    EXPECT_NE(channels.find(mirror_->nodes().node(n).sync_address + "<Image Margin = '0,-5,0,0' Source='res://#33398'"),
              std::string::npos)
        << channels;
    EXPECT_NE(channels.find("Heartbeat Channel"), std::string::npos);
    if (n == 1) {
      ui::ProcessPendingMessages();
      EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clustered_storage_partners_on_mirror")));
    }
  }

  // The network task of node 1's tile (not selected): the tile is selected, then node 1 is
  // selected in the tree and the task opens on its configuration page.
  ui::markup::Element* network = pane_testing::ByTag(page->tiles().tile(0).GetMarkupElement(), "Image", "33056");
  ASSERT_NE(network, nullptr);
  ui::testing::Click(page->tiles().tile(0), pane_testing::CentreOf(*network));
  ASSERT_NE(Selected().Get(), nullptr);
  EXPECT_EQ(Selected()->GetKind(), SnapinItem::kServer);
  EXPECT_TRUE(Selected()->GetHostID().IsEqual(MirrorHost(1)));
  auto* configuration = Current<HostConfigurationPage>();
  ASSERT_NE(configuration, nullptr) << "view 1144 opened";
  EXPECT_NE(configuration->selected_task(), HostConfigurationPage::kNetworkTask) << "the task is posted, not sent";
  ui::ProcessPendingMessages();
  EXPECT_EQ(configuration->selected_task(), HostConfigurationPage::kNetworkTask);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clustered_storage_partners_task")));
}

TEST_F(ClusterPagesOnMirror, TheClustersRootRunsTheConsolesClusterWizard) {
  Select("Clusters", SnapinItem::kClustersRoot);
  auto* page = Current<ClustersGeneralPage>();
  ASSERT_NE(page, nullptr);
  ui::markup::Element* link = pane_testing::ByTag(page->tasks().GetMarkupElement(), "Hyperlink", "33969");
  ASSERT_NE(link, nullptr);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clusters_root_on_mirror")));
  bool shown = false;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    auto* wizard = dynamic_cast<CreateTesselClusterWizard*>(&dialog);
    ASSERT_NE(wizard, nullptr) << "a dialog of another kind: " << dialog.GetText();
    shown = true;
    wizard->NamePage().SetDlgItemText(cluster_id::kClusterName, "second");
    wizard->PressButton(ui::psbtn::kNext);
    ASSERT_EQ(wizard->GetActiveIndex(), 1);
    ASSERT_TRUE(wizard->FinishPage().PressButton(cluster_id::kKeepEmpty));
    wizard->PressButton(ui::psbtn::kFinish);
  });
  ui::testing::Click(page->tasks(), pane_testing::LinkCentreOf(*link));
  EXPECT_TRUE(shown);
  EXPECT_EQ(script_.unanswered(), 0);
  EXPECT_TRUE(GetClustersStorage().IsClusterNameUsed("second"));
  Select("second", SnapinItem::kCluster);
  ASSERT_NE(Selected().Get(), nullptr);
  EXPECT_EQ(Selected()->GetCluster()->GetName(), "second");
}

TEST_F(ClusterPagesOnMirror, TheMirroredDevicesPageShowsItsHealthAndAnImageFilesNone) {
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "plainimage", "C:\\plainimage.img", 1));
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  Select(MirrorNodes::kDeviceName, SnapinItem::kDevice);
  auto* page = Current<DeviceGeneralPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->header().title(), MirrorNodes::kDeviceName);
  EXPECT_NE(pane_testing::TextsOf(page->properties()).find("MIRROR"), std::string::npos)
      << "the mirror plug-in's rows: " << pane_testing::TextsOf(page->properties());
  ASSERT_TRUE(page->IsHealthShown());
  const std::string health = pane_testing::TextsOf(page->health());
  EXPECT_NE(health.find("HEALTH STATUS"), std::string::npos) << health;
  EXPECT_NE(health.find("Storage is working properly"), std::string::npos) << health << Logs();
  EXPECT_FALSE(page->IsStorageShown()) << "the nodes' mirrors keep their images themselves";
  EXPECT_GE(page->health().GetRect().top, page->properties().GetRect().bottom);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("device_general_on_mirror")));

  Select("plainimage", SnapinItem::kDevice);
  page = Current<DeviceGeneralPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->header().title(), "plainimage");
  EXPECT_FALSE(page->IsHealthShown());
  EXPECT_FALSE(page->IsStorageShown());

  // The mirror's target takes no further device.
  ui::Menu menu;
  ASSERT_TRUE(GetSnapinsStorage().CreateTargetItem(connection_, connection_->FindTarget(MirrorNodes::TargetOf(1)))
                  ->FillContextMenu(menu, 0));
  EXPECT_FALSE(menu.GetSubMenu(0)->IsEnabledById(static_cast<int>(SnapinTarget::kAddNewDeviceCommand)));
}

// Node 2 stopped while the partners page asks it, then killed while the page waits behind the
// console's wait: the console reports node 2 lost (and rebuilds the tree while the storage's row
// is being selected, which crashed the tree), the page shows node 1's copy alone, and the
// console goes on with node 1; node 2 started and connected again, the page shows both.
TEST_F(ClusterPagesOnMirror, ANodeKilledWhileThePartnersPageAsksItLeavesThePageWithTheOther) {
  Select("pair", SnapinItem::kCluster);
  ChildProcess& second = mirror_->nodes().node(2).process;
  ASSERT_TRUE(test_support::FreezeChild(second.pid()));
  bool waited = false;
  script_.WatchWait([&](ui::Dialog&) {
    waited = true;
    second.Signal(SIGKILL);
  });
  // The console tells of the lost server; the user closes the notice.
  ui::testing::TaskDialogAnswer close;
  close.before = [](ui::TaskDialog& dialog) { dialog.Close(ui::id::kCancel); };
  script_.AnswerTaskDialog(close);
  auto* page = StoragePage<ClusteredStoragePartnersPage>(4087);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(waited) << "the page waited behind the wait dialog";
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script_.task_dialogs_shown()[0].content.find(StorageNodes::AddressOf(2)), std::string::npos)
      << script_.task_dialogs_shown()[0].content;
  EXPECT_NE(second_->GetState(), Connection::kConnected) << "node 2 is lost to the console";
  // Lost to the console, node 2 holds no copy it knows of: the storage shown is node 1's alone,
  // with what node 1 reported of node 2's channels and nothing of its own.
  ASSERT_NE(Selected().Get(), nullptr);
  EXPECT_EQ(Selected()->GetKind(), SnapinItem::kClusterDevice);
  ASSERT_EQ(page->tiles().visibleTiles().size(), 1u);
  EXPECT_TRUE(page->tiles().tile(0).GetNode()->GetConnection()->GetHostID().IsEqual(MirrorHost(1)));
  EXPECT_EQ(page->channels().count(MirrorNodes::TargetOf(2)), 1u) << "what node 1 reported";
  EXPECT_EQ(page->channels().count(MirrorNodes::TargetOf(1)), 0u);
  EXPECT_EQ(page->channelRows().GetMarkupText(), "") << "nobody reported node 1's channels";
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clustered_storage_partners_node_killed")));
  // Node 1 still answers the console, and the report's alias, which refreshes every server
  // before it selects, still leads to the storage with node 2 gone.
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  Select("pair", SnapinItem::kCluster);
  auto* cluster = Current<ClusterGeneralPage>();
  ASSERT_NE(cluster, nullptr);
  ASSERT_EQ(cluster->report().records().GetCount(), 1);
  ClickIn(cluster->report(), cluster->report().GetCellRect(0, 0), 12);
  ASSERT_NE(Selected().Get(), nullptr);
  EXPECT_EQ(Selected()->GetKind(), SnapinItem::kClusterDevice);
  EXPECT_NE(Current<ClusteredStoragePage>(), nullptr);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clustered_storage_node_killed")));

  // Node 2 started again and connected by the user (its saved login): the storage has both
  // copies again, each with its channels as the other reports them.
  std::string error;
  ASSERT_TRUE(mirror_->Restart(2, &error)) << error;
  second_->SetLastLoginPassword(Password(2));
  controller_.ConnectToHost(MirrorHost(2), true, 1);
  ASSERT_EQ(second_->GetState(), Connection::kConnected);
  // The pages show an item as it was when it was selected: the user selects it again.
  Select("pair", SnapinItem::kCluster);
  page = StoragePage<ClusteredStoragePartnersPage>(4087);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->tiles().visibleTiles().size(), 2u);
  EXPECT_EQ(page->channels().size(), 2u) << Logs();
}

// A node's target alias made of markup and quotes, far longer than a name: the report, the
// storage page and the partners page show it as text, and the tree keeps its row.
TEST_F(ClusterPagesOnMirror, AHostileAliasFromTheNodeIsShownAsText) {
  const std::string alias = "<Image Source='res://#33915'/>&amp;<Hyperlink Tag='34114'>x</Hyperlink>" +
                            std::string(600, 'a');
  const std::string reply = mirror_->Line(1, "redefinetarget -name:\"" + MirrorNodes::TargetOf(1) + "\" -alias:\"" + alias + "\"");
  ASSERT_NE(reply.find("200"), std::string::npos) << reply;
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  controller_.UpdateClusterItem(cluster_);
  ASSERT_EQ(connection_->FindTarget(MirrorNodes::TargetOf(1))->GetAlias(), alias);
  alias_ = alias;

  Select("pair", SnapinItem::kCluster);
  auto* report = Current<ClusterGeneralPage>();
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->report().records().GetCount(), 1);
  EXPECT_EQ(report->report().records().GetAt(0)->GetItem(0)->text, alias);

  auto* page = StoragePage<ClusteredStoragePage>(ClusteredStoragePage::kPageId);
  ASSERT_NE(page, nullptr);
  ui::markup::Element* header = page->header().GetMarkupElement();
  ASSERT_NE(header, nullptr);
  EXPECT_NE(controls_testing::WithText(header, alias), nullptr);
  EXPECT_EQ(pane_testing::CountTyped(header, "Image"), 1) << "the page's own icon alone";
  // The links stay the page's own.
  EXPECT_EQ(pane_testing::CountTyped(page->actions().GetMarkupElement(), "Hyperlink"), 2);
  auto* partners = StoragePage<ClusteredStoragePartnersPage>(4087);
  ASSERT_NE(partners, nullptr);
  EXPECT_EQ(partners->tiles().visibleTiles().size(), 2u);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, Shot("clustered_storage_hostile_alias")));
}

// Many clicks: tiles chosen back and forth change only the rows shown (no server is asked
// again), the serial id copied again and again, the root's link pressed repeatedly with its
// wizard cancelled each time.
TEST_F(ClusterPagesOnMirror, ManyClicksKeepEveryPageWhole) {
  auto* partners = StoragePage<ClusteredStoragePartnersPage>(4087);
  ASSERT_NE(partners, nullptr);
  ASSERT_EQ(partners->channels().size(), 2u);
  const std::string serial = mirror_->DescriptionValue(1, "ha_serialid_string");
  for (int click = 0; click < 40; ++click) {
    const int tile = click % 2 == 0 ? 1 : 0;
    ui::testing::Click(partners->tiles().tile(tile), {5, 5});
    const SharedPtr<StorageNodeDescriptor> selected = partners->tiles().GetSelectedNode();
    ASSERT_TRUE(selected->IsSameNode(partners->tiles().tile(tile).GetNode())) << click;
    ASSERT_NE(partners->channelRows().GetMarkupText().find(mirror_->nodes().node(tile + 1).sync_address),
              std::string::npos)
        << click;
  }
  auto* page = StoragePage<ClusteredStoragePage>(ClusteredStoragePage::kPageId);
  ASSERT_NE(page, nullptr);
  ui::markup::Element* copy = pane_testing::ByTag(page->properties().GetMarkupElement(), "Hyperlink", "34119");
  ASSERT_NE(copy, nullptr);
  const ui::Point at = pane_testing::LinkCentreOf(*copy);
  for (int click = 0; click < 20; ++click) {
    ui::SetClipboardText("before");
    ui::testing::Click(page->properties(), at);
    ASSERT_EQ(ui::GetClipboardText(), serial) << click;
  }

  Select("Clusters", SnapinItem::kClustersRoot);
  auto* root = Current<ClustersGeneralPage>();
  ASSERT_NE(root, nullptr);
  int wizards = 0;
  for (int click = 0; click < 5; ++click) {
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      auto* wizard = dynamic_cast<CreateTesselClusterWizard*>(&dialog);
      ASSERT_NE(wizard, nullptr);
      ++wizards;
      wizard->PressButton(ui::psbtn::kCancel);
    });
    ui::markup::Element* link = pane_testing::ByTag(root->tasks().GetMarkupElement(), "Hyperlink", "33969");
    ASSERT_NE(link, nullptr);
    ui::testing::Click(root->tasks(), pane_testing::LinkCentreOf(*link));
  }
  EXPECT_EQ(wizards, 5);
  EXPECT_EQ(script_.unanswered(), 0);
  EXPECT_EQ(GetClustersStorage().GetClusters()->size(), 1u);
  EXPECT_EQ(root->tasks().GetActionsCount(), 1);
}

}  // namespace
