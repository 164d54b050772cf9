// A cluster node's server row in the main window over a live two-node mirror held as a cluster:
// its Add Clustered Storage runs the console's own clustered-storage wizard for that cluster,
// from that node, over the live servers (the alias it proposes is asked of them). The whole
// creation over live nodes is ClusteredStorageWizardLive's, on a network bed, since the wizard
// leaves loopback channels out.
#include <gtest/gtest.h>

#include <string>

#include "console/pages/storage/tests/e2e/mirror_cluster_window.h"
#include "console/tree/snapin_host.h"
#include "console/wizards/cluster/cluster_templates.h"
#include "console/wizards/cluster/clustered_storage_controller.h"
#include "platform/ui/wizard/property_sheet.h"

namespace {

class ServerItemCommandsOnMirror : public MirrorClusterWindow {};

TEST_F(ServerItemCommandsOnMirror, ANodesAddClusteredStorageRunsTheRealWizardForItsCluster) {
  // Node 1's row in the cluster's servers folder (the first of its caption is the servers
  // root's).
  LVConsoleTreeCtrl& tree = Tree().tree_control();
  tree.ExpandAll(true);
  for (int index = 0; index < tree.GetRowCount(); ++index) {
    auto* record = static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(index)->record);
    auto* parent = static_cast<LVConsoleTreeCtrlRecord*>(record->parent());
    if (record->caption() == MirrorHost(1).GetValueText() && parent != nullptr &&
        parent->kind() == SnapinItem::kClusterServersList) {
      tree.SetFocusedRow(index);
      break;
    }
  }
  const SharedPtr<SnapinItem> row = Selected();
  ASSERT_NE(row.Get(), nullptr);
  ASSERT_EQ(row->GetParentKind(), SnapinItem::kClusterServersList);

  struct Seen {
    bool shown = false;
    std::string cluster;
    std::string server;
    std::string alias;
  } seen;
  // The alias generator's waits, which end by themselves, come first.
  for (int i = 0; i < 4; ++i) script_.WatchWait([](ui::Dialog&) {});
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    // The wizard's sheet, seen through its controller (its page classes share a name with the
    // storage pages of this program).
    auto* wizard = dynamic_cast<ICreateClusteredStorageController*>(&dialog);
    auto* sheet = dynamic_cast<ui::PropertySheet*>(&dialog);
    ASSERT_TRUE(wizard != nullptr && sheet != nullptr) << "a dialog of another kind: " << dialog.GetText();
    seen.shown = true;
    seen.cluster = wizard->GetCluster().Get() != nullptr ? wizard->GetCluster()->GetName() : "(none)";
    seen.server = wizard->GetInitialServer().Get() != nullptr ? wizard->GetInitialServer()->GetHostID().GetValueText()
                                                              : "(none)";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !sheet->GetPage(0)->GetDlgItemText(cluster_id::kAlias).empty(); }));
    seen.alias = sheet->GetPage(0)->GetDlgItemText(cluster_id::kAlias);
    ui::ProcessPendingMessages();
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("storage_pages", "node_add_clustered_storage")));
    sheet->PressButton(ui::psbtn::kCancel);
  });
  row->ExecuteCommand(SnapinHost::kAddClusteredStorageCommand);
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(script_.unanswered(), 0);
  EXPECT_EQ(seen.cluster, "pair");
  EXPECT_EQ(seen.server, MirrorHost(1).GetValueText());
  EXPECT_EQ(seen.alias, "Storage1") << "no server of the cluster holds a Storage1 yet";
  EXPECT_EQ(GetClustersStorage().GetClusters()->size(), 1u) << "a cancelled wizard makes nothing";
}

}  // namespace
