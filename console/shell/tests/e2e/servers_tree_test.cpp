// The servers part of the main window over two storage services on loopback (node 1 in the
// general group, node 2 in group Lab): the tree's rows, the server item's context menu chosen by
// right clicks, the server list page of a group and the general page of a server, all reaching
// the services through the front controller.
#include <gtest/gtest.h>

#include "build_tree_paths.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_types_registry.h"
#include "console/model/group.h"
#include "console/model/server_authentication.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/pages/server/host_general_page.h"
#include "console/pages/server/hosts_list_page.h"
#include "console/pages/storage/lumivane_root_general_page.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_view.h"
#include "console/shell/console_images.h"
#include "console/shell/console_main_frame.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "console/tree/snapin_connections.h"
#include "console/tree/snapin_host.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/facade/facade.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::StorageNodes;

// Gives each test two running storage services, a saved connection to each, and a main window
// wired to a controller of its own. gtest builds a new fixture object per test, so servers moved,
// removed or connected in one test are set up again for the next. Everything runs in process: the
// tests act through clicks, commands and controller calls, then compare the tree, the pages, the
// connection's state and the facade's view of the same login.
class ServersTreeTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before the first fixture object exists. The notification manager is
  // destroyed in the matching suite teardown, while what a single test needs is made in SetUp.
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
    InstallWizardExpressionItems();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  // The order matters: the services must run before Saved can read their addresses and password
  // files, and groups and controller are ready before the frame is built, so its first tree
  // already holds both servers. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    FreeDeviceTypesRegistry();
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
    AddImageFileDeviceType();
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    // Saved puts both connections in the general group; only lab_ is moved out below. That leaves
    // one server directly under the root and one inside a group, the two placements the tests
    // compare.
    general_ = Saved(1);
    lab_ = Saved(2);
    ASSERT_TRUE(GetConnectionsGroupsManager().AddServerGroup("Lab", ""));
    // The group just added is taken as the last of the list. The first test relies on its position
    // too, since it picks Lab in the move commands by index 1.
    labGroup_ = GetConnectionsGroupsManager().GetServerGroups().back();
    ASSERT_TRUE(GetConnectionsGroupsManager().MoveConnectionToGroup(labGroup_, lab_));
    // Installs the fixture's own controller as the global one, so code that reaches it globally
    // and the frame that gets it by reference work on the same object.
    SetFrontController(&controller_);
    controller_.SetConnectDialogs(&dialogs_);
    // Wide enough for the rows' texts to show in the pictures.
    GetConfigurationManager().GetViewOptions().SetTreeWidth(300);
    frame_ = std::make_unique<ConsoleMainFrame>(controller_);
    ASSERT_TRUE(frame_->CreateFrame());
    frame_->ApplyLanguage();
    frame_->Show(true);
    frame_->Move(ui::Rect{0, 0, 1100, 700});
    // Answers any dialog by doing nothing to it. One answer serves one dialog, so 64 are queued in
    // advance, and kMayNotCome lets those left over go unused.
    for (int i = 0; i < 64; ++i) script_.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);  // the waits end by themselves
  }
  // Undoes SetUp from the window inwards: the frame goes while the controller, facade and plugins
  // it works with are still there. It also runs after a failed SetUp, when frame_ may be null,
  // which reset() accepts.
  void TearDown() override {
    frame_.reset();
    // The global pointer refers to a member of this fixture, so it is cleared before the fixture
    // object is destroyed.
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
  }

  // The saved connection of node `n`, with the node's login: "root" and the password the node
  // keeps in its data folder.
  SharedPtr<Connection> Saved(std::size_t n) {
    // The port is part of the host's identity here and turns up again as the "Port|3261" row that
    // the general page test expects.
    const HostID server("", nodes_.node(n).address, "3261");
    // The checks in this function are EXPECT, not ASSERT, because ASSERT can only be used in
    // functions returning void.
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(server, SharedPtr<ServerAuthentication>(new ServerAuthentication()),
                                                      "root", {}, true));
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
    std::ifstream file(nodes_.node(n).data_folder + "/control_password");
    // Reads the whole file, then line ends are cut from the back, so "abc\r\n" becomes "abc". A
    // file that cannot be opened gives an empty string, which the check below reports.
    std::string password((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    EXPECT_FALSE(password.empty());
    // The password is stored on the connection because no later step types one: the tests connect
    // by menu, key, double click or controller call alone.
    connection->SetLastLoginPassword(password);
    EXPECT_TRUE(GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection));
    return connection;
  }

  ConsoleTreeView& Tree() { return *dynamic_cast<ConsoleTreeView*>(frame_->GetTreeView()); }
  ConsoleSnapinDetailsView& Details() { return *dynamic_cast<ConsoleSnapinDetailsView*>(frame_->GetDetailsView()); }
  // The shown rows as "depth caption" lines, every row expanded.
  std::vector<std::string> Rows() {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    // Expanding is a side effect that callers use: after Rows() every server, target and disk has
    // a row that RowOf can find. It would also undo a collapse a test has made on purpose.
    tree.ExpandAll(true);
    std::vector<std::string> rows;
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      const auto* record = static_cast<const LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      // The depth comes first, so one string checks both place and name: "1 Lab" is directly below
      // a root row, "2 ..." is inside the group.
      rows.push_back(std::to_string(tree.GetRow(row)->depth).append(" ").append(record->caption()));
    }
    return rows;
  }
  // Looks only at the rows the tree shows now and expands nothing, so an item in a collapsed group
  // gives -1. If captions repeat, the topmost row wins.
  int RowOf(const std::string& caption) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      if (static_cast<const LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->caption() == caption) return row;
    }
    return -1;
  }
  // A right click on the row of `caption`, the menu answered with `command`.
  void ChooseFromMenu(const std::string& caption, int command) {
    // Called for its expansion only; a server inside a collapsed group would have no row to click.
    Rows();
    const int row = RowOf(caption);
    // A fatal failure in this helper leaves only the helper. The calling test goes on, so it
    // checks the outcome of the command itself.
    ASSERT_GE(row, 0) << caption;
    const ui::Rect rect = Tree().tree_control().GetRowRect(row);
    // The answer is queued before the click, because the menu is modal and has to be answered
    // while the click is still being handled.
    script_.AnswerMenu(command);
    const std::size_t shown = script_.menus_shown().size();
    // The point lies 40 to the right of the row's left edge and halfway down it: a row from 20 to
    // 40 is clicked at height 30.
    ui::testing::Click(Tree().tree_control(), {rect.left + 40, (rect.top + rect.bottom) / 2}, ui::testing::MouseButton::kRight);
    // Exactly one menu must have come up. Comparing with the count from before the click keeps
    // menus of earlier steps out of it.
    ASSERT_EQ(script_.menus_shown().size(), shown + 1) << caption;
  }
  std::string Text(const SharedPtr<Connection>& connection) { return connection->GetHostID().GetValueText(); }

  // Members are destroyed in reverse order, so the scoped configuration home, declared first,
  // outlasts everything that uses it. For the same reason dialogs_ stands before controller_,
  // which is given its address, and controller_ before frame_.
  model_testing::ScopedConfigHome home_;
  // Two nodes, addressed from 1: node(1) belongs to general_ and node(2) to lab_.
  StorageNodes nodes_{2};
  SharedPtr<Connection> general_;
  SharedPtr<Connection> lab_;
  SharedPtr<Group> labGroup_;
  NoConnectDialogs dialogs_;
  ConsoleFrontController controller_;
  std::unique_ptr<ConsoleMainFrame> frame_;
  ui::testing::ModalScript script_;
};

// One long scenario in which each step starts from the state the previous one left: general_ is
// connected, disconnected, moved to Lab and finally removed, while lab_ stays connected from the
// Enter step on.
TEST_F(ServersTreeTest, TheServerItemsMenuAndKeysConnectDisconnectMoveAndRemoveThroughTheController) {
  // The starting point for the later counts: five rows, with the group listed before the server
  // that belongs to no group of its own.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Lumivane Servers", "1 Lab", "2 " + Text(lab_), "1 " + Text(general_),
                                              "0 Clusters"}));

  // Connect: the service takes the login, and the server shows its demo target.
  ChooseFromMenu(Text(general_), SnapinHost::kConnectCommand);
  ASSERT_EQ(general_->GetState(), Connection::kConnected);
  EXPECT_TRUE(LumivaneFacade::IsConnected(general_->GetHostID()));
  std::vector<std::string> rows = Rows();
  // The five rows from the start plus a target and a disk make seven. This is an ASSERT because
  // the lines below index into the vector.
  ASSERT_EQ(rows.size(), 7u) << rows.back();
  EXPECT_EQ(rows[3], "1 " + Text(general_));
  EXPECT_EQ(rows[4].substr(0, 2), "2 ") << "the node's demo target below the server";
  EXPECT_EQ(rows[5], "3 demo") << "and its demo disk below the target";
  EXPECT_EQ(script_.menus_shown().back().front(), "Connect");
  Tree().SelectServer(general_->GetHostID());
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("tree", "servers_tree")));

  // Disconnect: the service is logged off, and the row loses its children.
  ChooseFromMenu(Text(general_), SnapinHost::kDisconnectCommand);
  EXPECT_EQ(general_->GetState(), Connection::kNotConnected);
  EXPECT_FALSE(LumivaneFacade::IsConnected(general_->GetHostID()));
  // Seven rows less the target and the disk are the five from the start again.
  EXPECT_EQ(Rows().size(), 5u);

  // Move to Lab, the group at index 1: 33367 + 1.
  ChooseFromMenu(Text(general_), SnapinHost::kMoveToGroupFirstCommand + 1);
  // general_ goes from depth 1 to depth 2 and is listed after lab_, the server already in the
  // group.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Lumivane Servers", "1 Lab", "2 " + Text(lab_), "2 " + Text(general_),
                                              "0 Clusters"}));
  EXPECT_TRUE(GetConnectionsGroupsManager().IsConnectionInGroup(labGroup_, general_));

  // The keys of a server row.
  // Enter connects a server that is not connected; on a connected one it does nothing.
  Tree().SelectServer(lab_->GetHostID());
  // The key is handed straight to the selected item, so this covers what the item does with it,
  // not how the window routes keystrokes.
  Tree().GetSelectedItem()->OnKeyAction(SnapinItem::kKeyEnter);
  ASSERT_EQ(lab_->GetState(), Connection::kConnected);
  Tree().SelectServer(lab_->GetHostID());
  Tree().GetSelectedItem()->OnKeyAction(SnapinItem::kKeyEnter);
  EXPECT_EQ(lab_->GetState(), Connection::kConnected);
  // Delete asks to remove it, connected or not; No keeps it.
  for (const SharedPtr<Connection>& server : {lab_, general_}) {
    script_.AnswerTaskDialog(Press(ui::id::kNo));
    const std::size_t asked = script_.task_dialogs_shown().size();
    Tree().SelectServer(server->GetHostID());
    // Makes sure the key goes to the server's own row; lab_ is connected and so has child rows
    // that could be selected instead.
    ASSERT_EQ(Tree().GetSelectedItem()->GetKind(), SnapinItem::kServer);
    Tree().GetSelectedItem()->OnKeyAction(SnapinItem::kKeyDelete);
    ASSERT_EQ(script_.task_dialogs_shown().size(), asked + 1) << Text(server);
    EXPECT_EQ(script_.task_dialogs_shown().back().content, "Do you want to remove Host " + Text(server) + "?");
    EXPECT_TRUE(GetConnectionsStorage().IsConnectionExist(server->GetHostID()));
  }

  // Remove, after the question.
  script_.AnswerTaskDialog(Press(ui::id::kYes));
  // Taken before the menu choice, so the check after it proves that removing asks exactly one
  // question.
  const std::size_t asked = script_.task_dialogs_shown().size();
  ChooseFromMenu(Text(general_), SnapinHost::kRemoveCommand);
  ASSERT_EQ(script_.task_dialogs_shown().size(), asked + 1);
  EXPECT_EQ(script_.task_dialogs_shown().back().content, "Do you want to remove Host " + Text(general_) + "?");
  EXPECT_FALSE(GetConnectionsStorage().IsConnectionExist(general_->GetHostID()));
  const std::vector<std::string> left = Rows();
  // Guards the iterator range below, which needs at least three elements.
  ASSERT_GE(left.size(), 3u);
  // Only the first three rows are compared, because lab_ is still connected and the rows of its
  // storage follow.
  EXPECT_EQ(std::vector<std::string>(left.begin(), left.begin() + 3),
            (std::vector<std::string>{"0 Lumivane Servers", "1 Lab", "2 " + Text(lab_)}));
  EXPECT_EQ(RowOf(Text(general_)), -1) << "the removed server's row went with it";

  // The root's Add Backup Server runs the installed backup action, once.
  int added = 0;
  // The callback holds a reference to the local counter, so it may only run while this test body
  // does.
  controller_.GetBackupActions().SetBackupServersAddition([&added] { ++added; });
  EXPECT_TRUE(Tree().GetRootItem()->OnCommand(kAddBackupServersCommand));
  EXPECT_EQ(added, 1);
}

TEST_F(ServersTreeTest, TheGroupsServerListAndAServersGeneralPage) {
  // Moves the server by calling the controller, since the menu route has its own test; the tree
  // must follow this change as well.
  controller_.MoveHostToGroup(general_, labGroup_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0 Lumivane Servers", "1 Lab", "2 " + Text(lab_), "2 " + Text(general_),
                                              "0 Clusters"}));
  // Focusing a tree row is what switches the details pane, so the page is fetched only afterwards.
  Tree().tree_control().SetFocusedRow(RowOf("Lab"));
  auto* list = dynamic_cast<HostsListPage*>(Details().GetCurrentPage().Get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->list().GetRowCount(), 2);
  EXPECT_TRUE(list->list().IsVisible());
  // Column 1 holds the address, and the list keeps the order of the tree: lab_ first, then
  // general_.
  EXPECT_EQ(list->list().GetCellLook(0, 1).text, lab_->GetHostID().GetIPAddressText());
  EXPECT_EQ(list->list().GetCellLook(1, 1).text, general_->GetHostID().GetIPAddressText());
  // Column 0 numbers the servers from 1, so the row with index 1 shows "2".
  EXPECT_EQ(list->list().GetCellLook(1, 0).text, "2");
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "server_list")));

  // A double click on the disconnected node 2 logs in to it.
  list->list().SelectRow(0);
  const ui::Rect cell = list->list().GetCellRect(0, 1);
  // The double click is delivered as the list's own notification for row 0, column 1, with a point
  // 2 inside the cell's corner to match.
  list->list().Notify(ui::rn::kDoubleClick, 0, 1, {cell.left + 2, cell.top + 2});
  ASSERT_EQ(lab_->GetState(), Connection::kConnected);

  // Its general page: the rows and the item's commands as links; a link runs its command.
  Tree().SelectServer(lab_->GetHostID());
  auto* general = dynamic_cast<HostGeneralPage*>(Details().GetCurrentPage().Get());
  ASSERT_NE(general, nullptr);
  const std::string rows = pane_testing::TextsOf(general->properties());
  // The texts are joined with a "|" after each, names and values in turn, so one comparison fixes
  // the rows, their order and the logged-in status.
  EXPECT_EQ(rows, "Address|" + lab_->GetHostID().GetIPAddressText() + "|Port|3261|Authentication|Basic|Status|Logged-in|");
  EXPECT_NE(pane_testing::TextsOf(general->actions()).find("Disconnect"), std::string::npos);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "server_general")));
  // The caption may sit in a TextBlock or directly in a Hyperlink, so both are tried before the
  // test gives up and prints the markup.
  ui::markup::Element* disconnect =
      pane_testing::FindText(general->actions().GetMarkupElement(), "TextBlock", "Disconnect");
  if (disconnect == nullptr) disconnect = pane_testing::FindText(general->actions().GetMarkupElement(), "Hyperlink", "Disconnect");
  ASSERT_NE(disconnect, nullptr) << general->actions().GetMarkupText();
  // A real click on the middle of the link, so hit testing and the link's command are covered
  // together.
  ui::testing::Click(general->actions(), pane_testing::CentreOf(*disconnect));
  EXPECT_EQ(lab_->GetState(), Connection::kNotConnected);
  EXPECT_FALSE(LumivaneFacade::IsConnected(lab_->GetHostID()));
}

// A removed server takes its rows and the selection with it, whichever of its rows was
// selected: the row it was listed under is selected, and the pages show that row instead of the
// removed server.
TEST_F(ServersTreeTest, RemovingAServerSelectsTheRowItWasListedUnder) {
  // One way of removing a server and what must be left after it. The removal is a function because
  // the two cases need different preparation.
  struct Case {
    const char* what;
    SharedPtr<Connection> server;
    std::function<void()> remove;
    std::vector<std::string> rows;
    int selectedKind;
    int pageId;
  };
  // The cases share one fixture and run in this order: the second expects no lab_ row because the
  // first has removed it. Lab itself stays, though empty. The captions are read while the table is
  // built, before anything is removed.
  const Case cases[] = {
      {"from its row's menu", lab_,
       [&] {
         script_.AnswerTaskDialog(Press(ui::id::kYes));
         ChooseFromMenu(Text(lab_), SnapinHost::kRemoveCommand);
       },
       {"0 Lumivane Servers", "1 Lab", "1 " + Text(general_), "0 Clusters"}, SnapinItem::kServerGroup, HostsListPage::kPageId},
      {"from the Server menu, its disk selected", general_,
       [&] {
         controller_.ConnectToHost(general_->GetHostID(), false, 1);
         // An ASSERT inside the lambda ends only the lambda; the loop's own check that the server
         // is gone then stops the test.
         ASSERT_EQ(general_->GetState(), Connection::kConnected);
         const std::vector<std::string> rows = Rows();
         // With lab_ gone the rows are root, Lab, general_, its target, the disk and the clusters
         // folder. Of these six the second from the end is index 4, the same row as size minus 2
         // below.
         ASSERT_EQ(rows.rbegin()[1], "3 demo") << "the demo disk below the server's target, above the clusters folder";
         Tree().tree_control().SetFocusedRow(static_cast<int>(rows.size()) - 2);
         ASSERT_EQ(Tree().GetSelectedItem()->GetKind(), SnapinItem::kDevice);
         script_.AnswerTaskDialog(Press(ui::id::kYes));
         // Sends the menu's command to the frame directly. The selected item is a disk, so the
         // command has to find the server that disk belongs to.
         frame_->WindowProc(ui::msg::kCommand, shell_command::kRemoveServer, 0);
       },
       {"0 Lumivane Servers", "1 Lab", "0 Clusters"}, SnapinItem::kServersRoot, LumivaneRootGeneralPage::kPageId},
  };
  for (const Case& c : cases) {
    c.remove();
    // Fatal, because the rows expected by the next case assume that this removal took place.
    ASSERT_FALSE(GetConnectionsStorage().IsConnectionExist(c.server->GetHostID())) << c.what;
    EXPECT_EQ(Rows(), c.rows) << c.what;
    const SharedPtr<SnapinItem> selected = Tree().GetSelectedItem();
    ASSERT_NE(selected.Get(), nullptr) << c.what;
    // lab_ was listed under its group, so the group is selected; general_ stood directly below the
    // root, so the root is.
    EXPECT_EQ(selected->GetKind(), c.selectedKind) << c.what;
    const SharedPtr<IConsoleSnapInView> page = Details().GetCurrentPage();
    ASSERT_NE(page.Get(), nullptr) << c.what;
    EXPECT_EQ(page->GetPageId(), c.pageId) << c.what;
  }
}

// A double click on a connected server of the server list selects the server's row also when
// its group's row is collapsed: the row is expanded to show it.
TEST_F(ServersTreeTest, ADoubleClickInTheServerListSelectsAServerOfACollapsedGroup) {
  // The server must be connected first: on a disconnected one the same double click logs in, as
  // the server list test shows.
  controller_.ConnectToHost(lab_->GetHostID(), false, 1);
  ASSERT_EQ(lab_->GetState(), Connection::kConnected);
  Rows();
  LVConsoleTreeCtrl& tree = Tree().tree_control();
  // The record is kept rather than the row number, since row numbers shift when the group
  // collapses. The same record is asked at the end whether it is expanded.
  ui::ReportRecord* lab = tree.GetRow(RowOf("Lab"))->record;
  lab->SetExpanded(false);
  // Rebuilds the shown rows from the changed flag; the check below confirms that the server's row
  // is gone.
  tree.Populate();
  ASSERT_EQ(RowOf(Text(lab_)), -1) << "the server's row is hidden in its collapsed group";
  tree.SetFocusedRow(RowOf("Lab"));
  auto* list = dynamic_cast<HostsListPage*>(Details().GetCurrentPage().Get());
  ASSERT_NE(list, nullptr);
  // general_ stays outside Lab in this test, so the list holds lab_ alone and row 0 is certain to
  // be it.
  ASSERT_EQ(list->list().GetRowCount(), 1);
  list->list().SelectRow(0);
  const ui::Rect cell = list->list().GetCellRect(0, 1);
  list->list().Notify(ui::rn::kDoubleClick, 0, 1, {cell.left + 2, cell.top + 2});
  const SharedPtr<SnapinItem> selected = Tree().GetSelectedItem();
  ASSERT_NE(selected.Get(), nullptr);
  EXPECT_EQ(selected->GetKind(), SnapinItem::kServer);
  EXPECT_TRUE(selected->GetHostID().IsEqual(lab_->GetHostID()));
  // Read from the record without calling Rows() first, which would expand the group itself and
  // make this check pass regardless.
  EXPECT_TRUE(lab->expanded());
  EXPECT_NE(dynamic_cast<HostGeneralPage*>(Details().GetCurrentPage().Get()), nullptr);
}

}  // namespace
