// A server's CHAP-permissions and access-rights tabs over the scripted control peer: both tabs
// hidden unless the server is in the store, connected and no appliance; the permissions shown
// with their secrets masked; one question for several selected rules, with their count, then
// a removal for each; an item of the same server leaving the rules list as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/scripted_peer_connection.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/permission.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/targets_access_rights_page.h"
#include "console/pages/server/targets_authentication_page.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// Puts both tabs of one server over a live scripted connection and checks them from two sides: the
// rows they read from the connection's model, and the command lines the peer receives. A test
// loads permissions or rules straight into connection_, passes item_ to the pages and then runs
// context menu commands. The parent window is not shown, so the pages count as hidden: SetItem
// still fills a list, while UpdateItem leaves it until the page is activated. The peer's lines add
// up over a test, so removals are counted as a difference.
class ServerTabs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    // The registry sits behind a global getter and outlives a single test; releasing it first
    // makes each test load the products anew.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    ConnectToScriptedPeer(peer_, host_);
    // Connecting may fail with a fatal assertion, which ends that helper but not this function;
    // nothing below works without the connection.
    if (HasFatalFailure()) return;
    controller_.SetMainFrame(&views_);
    SetFrontController(&controller_);
    connection_ = GetConnectionsStorage().FindConnection(host_);
    item_ = GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kServersRoot);
    ASSERT_NE(item_.Get(), nullptr);
    ASSERT_TRUE(permissions_.Create(&host_window_));
    ASSERT_TRUE(rules_.Create(&host_window_));
    permissions_.Move(ui::Rect::FromSize(0, 0, 800, 300));
    rules_.Move(ui::Rect::FromSize(0, 0, 800, 300));
  }
  // The global front controller and its frame are withdrawn while the members they point to still
  // exist, and the server leaves the store before the facade is shut down.
  void TearDown() override {
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  // Replaces the connection's rules, with ids counted from 1 in the order of the names, and loads
  // a default rule beside them. A list therefore shows one row more than there are names: {"A",
  // "B", "C"} gives four. The names go into the XML as they are, so they must not hold markup
  // characters.
  void LoadRules(const std::vector<std::string>& names) {
    std::string records;
    int id = 1;
    for (const std::string& name : names) {
      records += "<ACLRule><aclId>" + std::to_string(id++) + "</aclId><name>" + name + "</name></ACLRule>";
    }
    connection_->GetACLRules()->LoadFromReply("<response>" + records + "</response>");
    connection_->GetACLRules()->LoadDefaultFromReply("<response><defaultAction>allow</defaultAction></response>");
  }
  // rfind with position 0 can match at the start of the line alone, which makes it a prefix test.
  // The count covers the peer's whole record so far.
  size_t LinesStarting(const std::string& prefix) const {
    size_t count = 0;
    for (const std::string& line : peer_.Lines()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  ScriptedControlPeer peer_;
  HostID host_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  SharedPtr<Connection> connection_;
  SharedPtr<SnapinItem> item_;
  controls_testing::HostWindow host_window_{800, 300};
  TargetsAuthenticationPage permissions_;
  TargetsAccessRightsPage rules_;
};

TEST_F(ServerTabs, BothTabsShowOnlyForAConnectedServerThatIsNoAppliance) {
  const std::string appliance = GetLumivaneProductsRegistry().FindProductByName("ZOZ")->GetIdentificationString();
  // This connection is made on its own and not added to the store, so its item names a server the
  // store does not know.
  const SharedPtr<Connection> unknown(new Connection(HostID("", "127.0.0.77", "3261"), {}, "root", {}, false));
  const struct {
    const char* server;
    SharedPtr<SnapinItem> item;
    int state;
    std::string identification;
    bool hidden;
  } cases[] = {
      {"no item", {}, Connection::kConnected, "", true},
      {"not in the store", GetSnapinsStorage().CreateHostItem(unknown, SnapinItem::kServersRoot), Connection::kConnected, "", true},
      {"not connected", item_, Connection::kNotConnected, "", true},
      {"an appliance", item_, Connection::kConnected, appliance, true},
      {"a connected server", item_, Connection::kConnected, "", false},
  };
  for (const auto& c : cases) {
    // State and identification are set anew in each round, since the cases share one connection
    // and would otherwise inherit what the round before left.
    GetConnectionsStorage().SetConnectionState(host_, c.state, "", "");
    // The product's identification sits between the build and the platform. An empty one gives
    // "(Build 1, , Linux)", which matches no appliance.
    connection_->SetIdentificationText("200 Lumivane Storage Service v8.0.0.1 (Build 1, " + c.identification + ", Linux)");
    permissions_.SetItem(c.item, {}, false);
    // Forced, because the last three cases pass the same item and the rules page does not refill
    // for a server it already shows.
    rules_.SetItem(c.item, {}, true);
    EXPECT_EQ(permissions_.IsPageHidden(), c.hidden) << c.server;
    EXPECT_EQ(rules_.IsPageHidden(), c.hidden) << c.server;
  }
  EXPECT_EQ(permissions_.GetPageTitle(), "CHAP Permissions");
  EXPECT_EQ(rules_.GetPageTitle(), "Access Rights");
}

TEST_F(ServerTabs, PermissionsShowTheirSecretsMaskedAndEditOrDeleteWithoutASelectionDoNothing) {
  // The reply text is given to the connection directly, so the page has a permission to show
  // without a query to the peer.
  connection_->SetPermissions(
      "<response><Permission><Id>1</Id><target></target><chapLocalName>server-chap</chapLocalName>"
      "<chapLocalSecret>twelvesecret</chapLocalSecret><chapPeerName></chapPeerName><chapPeerSecret></chapPeerSecret>"
      "</Permission></response>");
  permissions_.SetItem(item_, {}, false);
  ASSERT_EQ(permissions_.list().GetRowCount(), 1);
  const ui::ReportRecord& row = *permissions_.list().GetRow(0)->record;
  EXPECT_EQ(row.GetItem(0)->text, "server-chap");
  EXPECT_EQ(row.GetItem(1)->text, "************") << "twelve characters, twelve stars";
  EXPECT_EQ(permissions_.list().GetColumn(1)->caption, "Target Secret");
  // No answer is queued at this point: a dialog or question opened by the two commands would be
  // found in the script's records.
  ui::testing::ModalScript script;
  permissions_.list().ClearSelection();
  for (const int command : {PermissionsListCtrl::kEditPermissionCommand, PermissionsListCtrl::kDeletePermissionCommand}) {
    permissions_.OnContextMenuCommand(command);
  }
  EXPECT_TRUE(script.dialogs_shown().empty());
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  // Declining the question leaves the permission on the server.
  permissions_.list().SelectRow(0);
  // Queued before the command, because the question is modal and the command returns after it has
  // been answered.
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  permissions_.OnContextMenuCommand(PermissionsListCtrl::kDeletePermissionCommand);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Do you want to delete Permission server-chap?");
  EXPECT_EQ(LinesStarting("permission -cmd:remove"), 0u);
}

TEST_F(ServerTabs, AHiddenTabWaitsForItsActivationToReadTheModelAgain) {
  // Both pages take the item while the model is still empty, so rows that appear later must come
  // from a new read.
  permissions_.SetItem(item_, {}, false);
  rules_.SetItem(item_, {}, false);
  ASSERT_EQ(permissions_.list().GetRowCount(), 0);
  ASSERT_EQ(rules_.list().GetRowCount(), 0);
  // The model changes behind the pages' backs, and their lists stay empty until something makes
  // them read it.
  connection_->SetPermissions(
      "<response><Permission><Id>1</Id><target></target><chapLocalName>later</chapLocalName>"
      "<chapLocalSecret>twelvesecret</chapLocalSecret></Permission></response>");
  LoadRules({"A"});
  // The host window is not shown: neither page is visible.
  permissions_.UpdateItem(item_);
  rules_.UpdateItem(item_);
  EXPECT_EQ(permissions_.list().GetRowCount(), 0) << "a hidden page leaves its list";
  EXPECT_EQ(rules_.list().GetRowCount(), 0);
  // The window is still not shown here, so it is the activation and not visibility that makes the
  // page read.
  permissions_.OnPageActivate();
  rules_.OnPageActivate();
  EXPECT_EQ(permissions_.list().GetRowCount(), 1) << "its tab's activation reads the model";
  // Rule A and the default rule.
  EXPECT_EQ(rules_.list().GetRowCount(), 2);
}

TEST_F(ServerTabs, RemovingSelectedRulesAsksOnceWithTheirCountOrTheRulesName) {
  // One prefix reply accepts whatever "acl" command comes, so several removals in a row all
  // succeed.
  peer_.Reply(Match::kPrefix, "acl", ControlReply::Ok());
  const struct {
    std::vector<int> rows;
    const char* question;  // empty: none asked
    size_t removals;
  } cases[] = {
      {{1}, "Do you want to remove Rule B?", 1},
      {{0, 1, 2}, "Do you want to remove 3 Rules?", 3},
      {{0, 2, 3}, "Do you want to remove 2 Rules?", 2},  // the default rule stays out
      {{3}, "", 0},
  };
  for (const auto& c : cases) {
    // Loaded again in each round, because the round before may have removed rules; the forced
    // SetItem then brings the rows in line with the model.
    LoadRules({"A", "B", "C"});
    rules_.SetItem(item_, {}, true);
    ASSERT_EQ(rules_.list().GetRowCount(), 4) << "three rules and the default rule";
    // Multiple selection has to be on before the rows are chosen; the true passed to SelectRow
    // below adds a row to those already selected.
    rules_.list().SetMultipleSelection(true);
    rules_.list().ClearSelection();
    for (const int row : c.rows) rules_.list().SelectRow(row, true);
    // Earlier rounds have left their lines with the peer. The first case leaves 1, so the second
    // ends at 4 and its own share is 4 - 1 = 3.
    const size_t before = LinesStarting("acl -cmd:remove");
    ui::testing::ModalScript script;
    // The last case selects the default rule alone and asks nothing, so the queued answer is
    // allowed to stay unused.
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes), ui::testing::kMayNotCome);
    rules_.OnContextMenuCommand(AccessRightsListCtrl::kRemoveRuleCommand);
    // An empty text stands for "no question", the same way the table writes it.
    const std::string shown = script.task_dialogs_shown().empty() ? "" : script.task_dialogs_shown()[0].content;
    EXPECT_EQ(shown, c.question) << c.rows.size();
    EXPECT_LE(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(LinesStarting("acl -cmd:remove") - before, c.removals) << c.question;
  }
}

TEST_F(ServerTabs, AnotherItemOfTheSameServerLeavesTheRulesAsTheyAre) {
  LoadRules({"A"});
  rules_.SetItem(item_, {}, false);
  ASSERT_EQ(rules_.list().GetRowCount(), 2);
  LoadRules({"A", "B"});
  // A new item object over the same connection: the page goes by the server and not by the item,
  // so it keeps its two rows although the model now makes three.
  rules_.SetItem(GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kServersRoot), {}, false);
  EXPECT_EQ(rules_.list().GetRowCount(), 2) << "the same server: no refill";
  rules_.SetItem(item_, {}, true);
  EXPECT_EQ(rules_.list().GetRowCount(), 3) << "forced";
  // Modify without a focused row opens nothing.
  rules_.list().ClearSelection();
  // Modify goes by the focused row, so the test makes sure that clearing the selection took the
  // focus away too.
  ASSERT_EQ(rules_.list().GetFocusedRow(), -1);
  ui::testing::ModalScript script;
  rules_.OnContextMenuCommand(AccessRightsListCtrl::kModifyRuleCommand);
  EXPECT_TRUE(script.dialogs_shown().empty());
}

}  // namespace
