// Servers added while a target row of another server is selected: the tree shows them at once,
// from the servers' root, whatever row is selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

namespace {

// Adds a target on the node, selects its row, then hands two more servers to the controller and
// checks the tree straight after that call returns. Each new server must have a row whose caption
// is its address text, and the last one handed over must be the selected item. The target has to
// exist in the controller's lists and in the tree before it can be selected, so the refresh and
// the tree update come first.
constexpr char kSelectedTarget[] = "iqn.2026-12.local.lumivane:chosen";

class ServerAdditionTest : public MainWindowOverNode {
 protected:
  std::vector<std::string> Rows() {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    std::vector<std::string> rows;
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      rows.push_back(static_cast<const LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->caption());
    }
    return rows;
  }
};

TEST_F(ServerAdditionTest, ServersChosenWhileATargetIsSelectedShowAtOnceTheLastFocused) {
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kSelectedTarget, "", false, "", 0), 0);
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  Select(kSelectedTarget, SnapinItem::kTarget);
  // Both entries share one address and differ only in port, so a caption showing the address alone
  // would not satisfy the search below.
  const std::vector<ConsoleFrontController::ChosenServer> chosen = {{HostID("127.0.0.1", "7"), {}},
                                                                    {HostID("127.0.0.1", "8"), {}}};
  controller_.AddChosenServers(chosen, {});
  const std::vector<std::string> rows = Rows();
  for (const auto& server : chosen) {
    EXPECT_NE(std::find(rows.begin(), rows.end(), server.server.GetValueText()), rows.end())
        << server.server.GetValueText();
  }
  // Stops the test here when nothing is selected, because the next line dereferences the item.
  ASSERT_NE(Tree().GetSelectedItem().Get(), nullptr);
  EXPECT_EQ(Tree().GetSelectedItem()->GetHostID().GetValueText(), chosen.back().server.GetValueText());
}

}  // namespace
