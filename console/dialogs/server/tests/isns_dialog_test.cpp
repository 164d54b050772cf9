// The iSNS server dialog and list in real windows over the storage service's own command
// handlers: the checks of OK, and a modified entry sent to the service and read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/dialogs/server/isns_parameters_dialog.h"
#include "console/dialogs/server/isns_servers_list_ctrl.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

using IsnsDialog = iSNSParametersDialog;

// Each test logs in to its own service, and LogIn() supplies the host and connection that the
// helpers use. ServiceList() prepares the servers already known, and Try() runs one dialog against
// them.
class ServerOptionsISNSDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  // A fatal failure in SetUp makes the test framework skip the test's body, so no test runs
  // without a connection.
  void SetUp() override { ASSERT_TRUE(service_.LogIn(host_, connection_)); }
  void TearDown() override {
    // The connection is taken out of the storage before the facade it was made through is shut
    // down.
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  // Gives the service `list` and reads it into the connection.
  void ServiceList(const std::string& list) {
    // Entries are written as host:port and separated by commas. The ASSERTs here leave only this
    // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    CLVResponse reply;
    // Two results are checked: 0 says that the call itself went through, and IsOK() that the
    // service accepted the list.
    ASSERT_EQ(LumivaneFacade::SetISNSServer(host_, &reply, list), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // The tests' dialogs and lists work from the connection's copy of the servers, which has to be
    // brought up to date after the service's list has changed.
    ASSERT_TRUE(controller_.RefreshISNSServers(host_));
  }
  // Runs `dialog`, types `address` and `port` and presses OK once; the message shown, if any
  // ("" when OK closed it). The texts it opened with go to `shown`.
  std::string Try(iSNSParametersDialog& dialog, const std::string& address, const std::string& port,
                  std::string* shown = nullptr, const char* screenshot = nullptr) {
    constexpr uint32_t kAct = ui::msg::kUser + 92;
    ui::testing::ModalScript script;
    // Marked as optional because accepted texts close the dialog without a message.
    script.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk), ui::testing::kMayNotCome);
    script.AnswerDialog([&](ui::Dialog&) {
      dialog.OnMessage(kAct, [&](uintptr_t, intptr_t) {
        // Must come before the edits are filled, or the caller would get back its own texts.
        if (shown != nullptr) {
          *shown = dialog.GetDlgItemText(IsnsDialog::kAddressEdit) + ":" + dialog.GetDlgItemText(IsnsDialog::kPortEdit);
        }
        dialog.SetDlgItemText(IsnsDialog::kAddressEdit, address);
        dialog.SetDlgItemText(IsnsDialog::kPortEdit, port);
        // Taken before OK is pressed, since an accepted OK closes the window.
        if (screenshot != nullptr) {
          EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, server_dialogs_testing::ScreenshotPath(screenshot)));
        }
        dialog.PressButton(ui::id::kOk);
        // After a refusal the dialog is still open and has to be ended for DoModal() to return.
        server_dialogs_testing::CancelUnlessEnded(dialog);
        return 0;
      });
      dialog.Post(kAct);
    });
    const int result = dialog.DoModal();
    // With no message shown, only a result of OK counts as accepted. Any other ending is reported
    // as "cancelled", which matches no expected text.
    if (script.task_dialogs_shown().empty()) return result == ui::id::kOk ? "" : "cancelled";
    return script.task_dialogs_shown().front().content;
  }

  // Members are destroyed in reverse order, so the service, declared first, outlives the
  // connection and the controller.
  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
};

TEST_F(ServerOptionsISNSDialogTest, AddingChecksTheTextsAgainstTheServersList) {
  {
    // No list has been given to the service by this test yet, so the address typed here has
    // nothing to collide with.
    iSNSParametersDialog empty(host_, "IDS_DLG_EDIT_ISNS_SRV_ADD_ISNS_TITLE");
    std::string shown;
    EXPECT_EQ(Try(empty, "10.0.0.7", "3205", &shown), "");
    EXPECT_EQ(shown, "127.0.0.1:3205") << "a new server starts at the console's default";
  }
  // One entry by address and one by name, so the duplicate check meets both kinds.
  ASSERT_NO_FATAL_FAILURE(ServiceList("10.0.0.5:3205,isns.lab:3205"));
  // A comma parts the entries of the list and a colon parts host from port. A name holding either,
  // such as "isns.lab:3206", could not be read back as it was typed.
  constexpr char kHoldsSeparator[] =
      "iSNS Server IP Address or DNS Name cannot hold \",\", \":\", a double quote or a control character";
  const struct {
    const char* address;
    const char* port;
    const char* message;  // "" when accepted
  } cases[] = {
      {"10.0.0.5", "3205", "iSNS Server is already registered"},
      {"ISNS.Lab", "3205", "iSNS Server is already registered"},
      {"10.0.0.5", "3206", ""},
      {"isns.lab", "0", "Incorrect Value for iSNS Server Port"},
      {"isns.lab", "65536", "Incorrect Value for iSNS Server Port"},
      {"isns.lab", "65535", ""},
      {"", "3205", "iSNS Server IP Address is not specified"},
      {"isns.lab", "", "iSNS Server Port is not specified"},
      {"a,b", "3205", kHoldsSeparator},
      {"isns.lab:3206", "3205", kHoldsSeparator},
      {"isns\"lab", "3205", kHoldsSeparator},
      {"isns\tlab", "3205", kHoldsSeparator},
  };
  for (const auto& c : cases) {
    iSNSParametersDialog dialog(host_, "IDS_DLG_EDIT_ISNS_SRV_ADD_ISNS_TITLE");
    EXPECT_EQ(Try(dialog, c.address, c.port), c.message) << c.address << ":" << c.port;
  }
  iSNSParametersDialog byName(host_, "IDS_DLG_EDIT_ISNS_SRV_ADD_ISNS_TITLE");
  // Fatal on failure, because the result of GetServer() is dereferenced next.
  ASSERT_EQ(Try(byName, "isns2.lab", "3205", nullptr, "isns_dialog"), "");
  EXPECT_EQ(byName.GetServer()->ToText(), "isns2.lab:3205");
  // A server entered by name leaves the address empty. The next test shows the opposite, where an
  // address leaves the name empty.
  EXPECT_TRUE(byName.GetAddress().IsEmpty());
}

TEST_F(ServerOptionsISNSDialogTest, ModifyingAnEntryByNameCanTurnItIntoOneByAddress) {
  ASSERT_NO_FATAL_FAILURE(ServiceList("isns.lab:3205"));
  // A copy, so the entry stays as it was whatever later happens to the connection's list.
  const iSNSServerDescriptor entry = *connection_->GetISNSServers()->front();
  iSNSParametersDialog same(host_, entry, "IDS_DLG_EDIT_ISNS_SRV_MODIFY_ISNS_TITLE");
  std::string shown;
  // The entry being modified isn't left out of the duplicate check, so pressing OK with nothing
  // changed is refused like any registered server.
  EXPECT_EQ(Try(same, "isns.lab", "3205", &shown), "iSNS Server is already registered") << "it matches itself";
  EXPECT_EQ(shown, "isns.lab:3205");
  iSNSParametersDialog byAddress(host_, entry, "IDS_DLG_EDIT_ISNS_SRV_MODIFY_ISNS_TITLE");
  ASSERT_EQ(Try(byAddress, "10.0.0.9", "3205"), "");
  // The old name "isns.lab" must not survive next to the new address, or the entry would stand for
  // two hosts.
  EXPECT_EQ(byAddress.GetName(), "");
  EXPECT_EQ(byAddress.GetServer()->ToText(), "10.0.0.9:3205");
}

// Follows one change all the way: row, dialog, controller, service, and back into the row.
TEST_F(ServerOptionsISNSDialogTest, ADoubleClickedRowIsModifiedSentAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(ServiceList("10.0.0.5:3205,isns.lab:3205"));
  // Declared before the list, so the parent window is destroyed after its child.
  controls_testing::HostWindow window{500, 200};
  ISNSServersListCtrl list;
  ASSERT_TRUE(list.Create(&window, 2013, ui::Rect::FromSize(0, 0, 500, 200)));
  list.Localize();
  list.Fill(host_);
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetColumnText(0), "IP Address or DNS Name");
  EXPECT_EQ(list.GetItemText(1, 0) + ":" + list.GetItemText(1, 1), "isns.lab:3205");
  // With no row selected there is no server, and the pointer is null. Callers have to test it
  // before use.
  EXPECT_EQ(list.GetSelectedServer().Get(), nullptr);
  // Selects isns.lab:3205, the entry that the double click below opens.
  list.ClickRow(1);

  constexpr uint32_t kAct = ui::msg::kUser + 93;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    dialog.OnMessage(kAct, [&](uintptr_t, intptr_t) {
      // Only the port is typed. The address keeps the text that the dialog opened with, so the
      // entry stays isns.lab.
      dialog.SetDlgItemText(IsnsDialog::kPortEdit, "3300");
      dialog.PressButton(ui::id::kOk);
      return 0;
    });
    dialog.Post(kAct);
  });
  // The handler is called directly and returns after the dialog has closed, so the answer above
  // must already be queued.
  list.OnLButtonDblClk(controller_);
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  CLVResponse reply;
  // Asks the service itself, not the connection's copy, to show that the change was really sent.
  // The modified entry keeps its place and the other one is untouched.
  ASSERT_EQ(LumivaneFacade::GetISNSServers(host_, &reply), 0);
  EXPECT_EQ(reply.GetParam("Value"), "10.0.0.5:3205,isns.lab:3300") << "the service keeps the new list";
  EXPECT_EQ(list.GetItemText(1, 1), "3300") << "read back into the list";
}

class DialogLeftPartsISNSList : public ServerOptionsISNSDialogTest {};

TEST_F(DialogLeftPartsISNSList, AColumnsClicksSortItsTextsOneWayThenTheOther) {
  // The ports 10, 860 and 3205 sort differently as text and as numbers, and 3205 appears twice to
  // show what happens to equal ones.
  ASSERT_NO_FATAL_FAILURE(ServiceList("isns.lab:3205,10.0.0.5:860,10.0.0.12:3205,alpha.lab:10"));
  controls_testing::HostWindow window{500, 200};
  ISNSServersListCtrl list;
  ASSERT_TRUE(list.Create(&window, 2013, ui::Rect::FromSize(0, 0, 500, 200)));
  list.Fill(host_);
  // Reads the rows anew on each call, so every check sees the current order.
  const auto rows = [&] {
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(list.GetItemText(row, 0) + ":" + list.GetItemText(row, 1));
    return texts;
  };
  list.ClickRow(2);  // 10.0.0.12:3205
  // The first click on a column sorts it ascending, and a second click on the same column turns
  // the order round.
  list.OnColumnClick(0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"10.0.0.12:3205", "10.0.0.5:860", "alpha.lab:10", "isns.lab:3205"}))
      << "by text, so 10.0.0.12 before 10.0.0.5";
  EXPECT_TRUE(list.IsSortArrowAscending());
  ASSERT_NE(list.GetSelectedServer().Get(), nullptr);
  EXPECT_EQ(list.GetSelectedServer()->ToText(), "10.0.0.12:3205") << "the selection stays with its entry";
  list.OnColumnClick(0);
  EXPECT_EQ(rows(), (std::vector<std::string>{"isns.lab:3205", "alpha.lab:10", "10.0.0.5:860", "10.0.0.12:3205"}));
  EXPECT_FALSE(list.IsSortArrowAscending());
  // Another column starts ascending again; equal ports keep the order they had.
  list.OnColumnClick(1);
  // Ports are compared as text too, so 860 comes after 3205. The two entries with 3205 keep the
  // order of the descending sort before: isns.lab, then 10.0.0.12.
  EXPECT_EQ(rows(), (std::vector<std::string>{"alpha.lab:10", "isns.lab:3205", "10.0.0.12:3205", "10.0.0.5:860"}));
  EXPECT_EQ(list.GetSortArrowColumn(), 1);
  // Each row still stands for its own entry.
  for (int row = 0; row < list.GetItemCount(); ++row) {
    // Sorting moves the texts, so each row is selected in turn to check that the server it gives
    // is the one it shows.
    list.ClickRow(row);
    EXPECT_EQ(list.GetSelectedServer()->ToText(), rows()[static_cast<std::size_t>(row)]);
  }
  // The list has columns 0 and 1. A sort by any other must leave its four rows in place.
  list.SortByColumn(5, true);  // no such column
  EXPECT_EQ(list.GetItemCount(), 4);
}

// The window the list tells of its header's clicks: the ids and columns it was told.
class HeaderNoticesWindow : public controls_testing::HostWindow {
 public:
  HeaderNoticesWindow() : HostWindow(500, 200) {}
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override {
    // The code is checked first because the cast below holds only for header clicks, whose notice
    // begins with the common header and adds the column.
    if (header.code == ui::nm::kHeaderItemClick) {
      clicks.emplace_back(header.id_from, reinterpret_cast<ui::NotifyHeaderClick&>(header).item);
    }
    // Recording doesn't use up the notice: it still goes to the base class, whose result is
    // returned.
    return HostWindow::OnNotify(header, result);
  }
  // In the order of arrival, each as the sender's id and then the column.
  std::vector<std::pair<int, int>> clicks;
};

TEST_F(DialogLeftPartsISNSList, ItsHeaderTellsOfClicksUnderItsOwnId) {
  ASSERT_NO_FATAL_FAILURE(ServiceList("isns.lab:3205,10.0.0.5:860"));
  HeaderNoticesWindow window;
  ISNSServersListCtrl list;
  // The list gets an id other than its header's, so the check below can tell which of the two a
  // notice carries.
  ASSERT_TRUE(list.Create(&window, 1300, ui::Rect::FromSize(0, 0, 500, 200)));
  list.Fill(host_);
  list.ClickHeader(1);
  list.ClickHeader(0);
  // Both clicks come from the same header. Naming its id once by the constant and once as 2013
  // also pins the constant's value.
  EXPECT_EQ(window.clicks, (std::vector<std::pair<int, int>>{{ISNSServersListCtrl::kHeaderId, 1}, {2013, 0}}));
}

}  // namespace
