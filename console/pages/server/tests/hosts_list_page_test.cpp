// The server list page of a server group in a real window under the offscreen platform: its
// rows in the group's order, sorting, what a double click does to a connected and to a
// disconnected server, the server's own menu on a right click, and a change of language.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/server_authentication.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/hosts_list_page.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using test_support::ControlPeerOptions;
using test_support::ScriptedControlPeer;

// Fills a server list page from one group, reads the cells back as text and hands the list the
// notifications a mouse would cause. Servers enter through the global connection store and the
// group manager, and the page gets the group as a snap-in item. What the page asks of the main
// window passes through the global front controller to a recorder, where a test can count it.
// Servers are added before SetItem, or the item is set again with force, because the same group is
// not refilled otherwise. The point returned here lies two pixels inside a cell: a cell at (40,
// 20) gives (42, 22).
ui::Point CornerOf(const ui::Rect& rect) { return {rect.left + 2, rect.top + 2}; }

class HostsListPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ASSERT_TRUE(page_.Create(&host_));
    page_.Show(true);
    page_.Move(ui::Rect{0, 0, 780, 400});
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetMainFrame(&views_);
    // The global pointer now refers to a member of this fixture, which gtest destroys after the
    // test; TearDown has to take it back before that.
    SetFrontController(&controller_);
    ASSERT_TRUE(GetConnectionsGroupsManager().AddServerGroup("Lab", ""));
    // The new group is taken from the end of the list, behind the groups the manager already
    // holds.
    lab_ = GetConnectionsGroupsManager().GetServerGroups().back();
  }
  void TearDown() override {
    SetFrontController(nullptr);
    controller_.SetMainFrame(nullptr);
  }

  // A server of the store in group Lab.
  SharedPtr<Connection> Server(const HostID& server, int state) {
    // EXPECT and not ASSERT, since gtest's fatal assertions need a function that returns void and
    // this one returns the connection.
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(server, SharedPtr<ServerAuthentication>(new ServerAuthentication()),
                                                      "root", {}, true));
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
    // The state is set by hand, with no login, so a server can count as connected without a peer
    // behind it.
    connection->SetState(state);
    EXPECT_TRUE(GetConnectionsGroupsManager().AddConnectionToGroup(lab_, connection));
    return connection;
  }
  // Reads the texts as the cells show them, in the rows' present order, so a sort is visible in
  // the result.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    ui::ReportControl& list = page_.list();
    for (int row = 0; row < list.GetRowCount(); ++row) texts.push_back(list.GetCellLook(row, column).text);
    return texts;
  }
  // The row is looked up at the moment of the call and changes with a sort: "alpha" is row 1 when
  // added and row 0 once sorted by host. Gives -1 for a host that is not listed and the first row
  // for a repeated one.
  int RowOf(const std::string& host) {
    const std::vector<std::string> hosts = Column(HostsListCtrl::kHostColumn);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      if (hosts[i] == host) return static_cast<int>(i);
    }
    return -1;
  }
  // Selects the row first, as a real click would, and then sends the notification itself, so no
  // mouse input or window focus is needed.
  void DoubleClick(int row, int column = 1) {
    page_.list().SelectRow(row);
    page_.list().Notify(ui::rn::kDoubleClick, row, column, CornerOf(page_.list().GetCellRect(row, column)));
  }

  // Declared first, so the configuration home is in place before the members below are built and
  // goes away after them.
  model_testing::ScopedConfigHome home_;
  controls_testing::HostWindow host_{800, 420};
  HostsListPage page_;
  NoConnectDialogs dialogs_;
  ViewRecorder views_;
  ConsoleFrontController controller_;
  SharedPtr<Group> lab_;
};

TEST_F(HostsListPageTest, RowsInTheGroupsOrderSortingAndDoubleClicks) {
  // "zeta" is not connected and answers logins; "alpha" is connected.
  LumivaneFacade::Initialise(Profile::kConsole);
  ScriptedControlPeer peer(ControlPeerOptions::OnNode(2));
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  const SharedPtr<Connection> zeta = Server(HostID("zeta", peer.address(), "3261"), Connection::kNotConnected);
  // The login password is given to the connection ahead of time; the count of "login root" lines
  // further down checks that a double click sends exactly this one.
  zeta->SetLastLoginPassword(peer.password());
  Server(HostID("alpha", "127.1.0.31", "3261"), Connection::kConnected);
  // The servers are in the group by now, and the page numbers them in the order they were added:
  // zeta 1, alpha 2.
  page_.SetItem(GetSnapinsStorage().CreateHostGroupItem(lab_), {}, false);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(HostsListCtrl::kHostColumn), (std::vector<std::string>{"zeta", "alpha"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{peer.address(), "127.1.0.31"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"3261", "3261"}));

  // The true asks for ascending order, which puts alpha above zeta.
  page_.list().SetSortOrder({{HostsListCtrl::kHostColumn, true}});
  ASSERT_EQ(Column(HostsListCtrl::kHostColumn), (std::vector<std::string>{"alpha", "zeta"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"2", "1"})) << "a row keeps the number it was added with";

  // Off the cells nothing happens.
  page_.list().SelectRow(RowOf("alpha"));
  page_.list().Notify(ui::rn::kDoubleClick, RowOf("alpha"), -1, {});
  EXPECT_EQ(views_.Count("SelectHostItem"), 0u);
  // The connected server is selected in the tree.
  DoubleClick(RowOf("alpha"));
  EXPECT_EQ(views_.Count("SelectHostItem " + HostID("alpha", "127.1.0.31", "3261").GetValueText()), 1u);
  // The disconnected one logs in.
  ui::testing::ModalScript script;
  // Up to eight waiting dialogs are accepted with an answer that does nothing. With kMayNotCome an
  // answer left over is no failure, so the test does not depend on how many appear.
  for (int i = 0; i < 8; ++i) script.AnswerDialog([](ui::Dialog&) {}, ui::testing::kMayNotCome);  // the waits end by themselves
  DoubleClick(RowOf("zeta"));
  EXPECT_EQ(peer.CountLines("login root " + peer.password()), 1u);
  EXPECT_EQ(zeta->GetState(), Connection::kConnected);
  // Pairs with the Initialise at the top of this test; the fixture itself does not start the
  // facade.
  LumivaneFacade::Shutdown();
}

TEST_F(HostsListPageTest, TheServerItemsMenuOpensOnARightClickAndTheListIsRefilled) {
  Server(HostID("", "127.1.0.32", "3261"), Connection::kConnected);
  page_.SetItem(GetSnapinsStorage().CreateHostGroupItem(lab_), {}, false);
  ui::testing::ModalScript script;
  // The answer is queued before the click because the menu is modal: Notify comes back after a
  // command has been chosen and run.
  script.AnswerMenu(33366);  // move to the general group
  ui::ReportControl& list = page_.list();
  list.Notify(ui::rn::kRightClick, 0, 1, CornerOf(list.GetCellRect(0, 1)));
  ASSERT_EQ(script.menus_shown().size(), 1u);
  // The first entry is enough to tell that the server's own menu came up.
  EXPECT_EQ(script.menus_shown()[0].front(), "Connect");
  // The item moved its server out of the group; the visible page shows the group anew.
  EXPECT_EQ(list.GetRowCount(), 0);
  // Outside the rows no menu opens.
  list.Notify(ui::rn::kRightClick, -1, -1, {5, 300});
  EXPECT_EQ(script.menus_shown().size(), 1u);
}

TEST_F(HostsListPageTest, TheSameGroupIsNotRefilledUnlessForcedAndALanguageChangeRenamesEverything) {
  const SharedPtr<SnapinItem> group = GetSnapinsStorage().CreateHostGroupItem(lab_);
  page_.SetItem(group, {}, false);
  EXPECT_EQ(page_.list().GetRowCount(), 0);
  EXPECT_EQ(page_.list().no_items_text(), "There are no items to show in this view.");
  // The server joins the group after the page was filled, so the list is now behind the group, and
  // the next two calls show which of them catches up.
  Server(HostID("", "127.1.0.33", "3261"), Connection::kConnected);
  page_.SetItem(group, {}, false);
  EXPECT_EQ(page_.list().GetRowCount(), 0) << "the same group, not forced";
  page_.SetItem(group, {}, true);
  EXPECT_EQ(page_.list().GetRowCount(), 1);

  // The English captions are kept first, so that each can be compared with its marked form later:
  // "Port" has to become "DE-Port".
  std::vector<std::string> english;
  for (int i = 0; i < HostsListCtrl::kColumnCount; ++i) english.push_back(page_.list().GetColumn(i)->caption);
  EXPECT_EQ(english, (std::vector<std::string>{"N", "IP", "Port", "Host", "Platform", "Product", "Version", "Product info"}));
  EXPECT_EQ(page_.GetPageTitle(), "Servers");
  // Another language: every caption follows it.
  os::testing::TempFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "de-de", "Deutsch", "DE-"));
  UseLocalizationsFolder(languages.path() + "/");
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("de-de"));
  // The captions are renewed by this call on the page; the language was switched in the manager
  // just before, so the new texts are there to be read.
  page_.Localize();
  EXPECT_EQ(page_.GetPageTitle(), "DE-Servers");
  for (int i = 0; i < HostsListCtrl::kColumnCount; ++i) {
    EXPECT_EQ(page_.list().GetColumn(i)->caption, "DE-" + english[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_EQ(Column(HostsListCtrl::kHostColumn), std::vector<std::string>{"DE-Unknown"}) << "a server without a name";
  // Destroying the manager drops the marked language; the next call builds a new manager and sets
  // English, which later tests compare their texts with.
  DestroyLocalizationManager();
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
}

}  // namespace
