// The server log page in a real window under the offscreen platform, over the scripted peer: its
// selector's texts and choice, the commands by connection and list, the reload rules, the
// find dialog that follows the main window, and a server's name for a log that would lead out
// of the logs folder. (The page over a whole node is the main window's end-to-end test.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/scripted_server.h"
#include "console/controller/tests/scripted_server_test.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_log_page.h"
#include "console/pages/server/tests/log_list_body.h"
#include "control_client/logs/logs_info.h"
#include "platform/os/file_system.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/messages.h"

namespace {

using storage_service::control::ControlReply;

// Adds the log page to the scripted server of the base class. item_ is made once and given to the
// page again and again, which is what lets the tests see when the same item is filled anew and
// when it is not.
class HostLogPageTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    // A failed ASSERT in the base SetUp() returns only from there. Without this check the lines
    // below would go on with a server that was never set up.
    if (HasFatalFailure()) return;
    SetFrontController(&controller_);
    connection_ = GetConnectionsStorage().FindConnection(host_);
    ASSERT_TRUE(page_.Create(&window_));
    page_.Move(ui::Rect{0, 0, 780, 420});
    page_.Show(true);
    item_ = GetSnapinsStorage().CreateHostItem(connection_, 1000);
  }
  void TearDown() override {
    // Cleared before the base class takes its server down, in the reverse order of SetUp().
    SetFrontController(nullptr);
    ScriptedServerTest::TearDown();
  }
  std::vector<std::string> SelectorTexts() const {
    std::vector<std::string> texts;
    const ui::ToolBar& bar = page_.toolBar();
    for (int i = 0; i < bar.ComboGetCount(HostLogPage::kSelectorId); ++i) {
      texts.push_back(bar.ComboGetText(HostLogPage::kSelectorId, i));
    }
    return texts;
  }
  int Selected() const { return page_.toolBar().ComboGetCurSel(HostLogPage::kSelectorId); }
  // Enabled Update, Save, Copy, Search as "USCF" with '-' for each one disabled.
  std::string Commands() const {
    std::string states;
    const char letters[] = "USCF";
    const int ids[] = {HostLogPage::kUpdateCommand, HostLogPage::kSaveCommand, HostLogPage::kCopyCommand,
                       HostLogPage::kSearchCommand};
    // The letters and the command ids are matched by position, so a new command has to be added to
    // both arrays and to the count.
    for (int i = 0; i < 4; ++i) states.push_back(page_.toolBar().IsControlEnabled(ids[i]) ? letters[i] : '-');
    return states;
  }

  controls_testing::HostWindow window_{800, 440};
  HostLogPage page_;
  SharedPtr<Connection> connection_;
  SharedPtr<SnapinItem> item_;
};

// Each pair is a log's index and its name. A name ending in a date and time is shown with them
// spelled out and without ".log"; "service.log" and "a-b" have no such ending and are shown as
// they are.
TEST_F(HostLogPageTest, TheSelectorShowsTheLogsByTheirTimesAndChoosesTheCurrentOrTheRememberedOne) {
  connection_->SetLogFiles(LogListBody({{1, "service-20240101-000000"}, {0, "core-20240315-134501.log"},
                                    {0, "service.log"}, {2, "a-b"}}));
  page_.SetItem(item_, {}, false);
  EXPECT_EQ(SelectorTexts(), (std::vector<std::string>{"service - 01 January 2024 - 00:00:00",
                                                       "core - 15 March 2024 - 13:45:01", "service.log", "a-b"}));
  // Positions 1 and 2 both have index 0, so the choice between the two is part of the check.
  EXPECT_EQ(Selected(), 2) << "the last entry of index 0";
  EXPECT_EQ(page_.viewer().GetText(),
            "Log File has not been downloaded yet, refresh Log File pressing \"Refresh\"");

  connection_->GetLogsInfo()->ViewContext().SetSelection(3);
  page_.OnPageDeactivate();  // leaving the page forgets the position: the next fill takes the first
  page_.SetItem(item_, {}, false);
  EXPECT_EQ(Selected(), 0);
  page_.OnPageDeactivate();
  // Set after the page was left, so nothing wipes it before the next fill. Above it was set before
  // leaving, and the same fill chose 0.
  connection_->GetLogsInfo()->ViewContext().SetSelection(3);
  page_.SetItem(item_, {}, false);
  EXPECT_EQ(Selected(), 3) << "a remembered position";
}

// Covers the four pairs of connected or not and logs or none. Update needs a connection; Save,
// Copy and Search are off while connected with nothing downloaded, but on for a disconnected
// server that has logs.
TEST_F(HostLogPageTest, CommandsFollowTheConnectionTheListAndTheOpenLog) {
  struct Case {
    const char* what;
    int state;
    std::string logs;
    std::string commands;
  };
  const Case cases[] = {
      {"connected, nothing downloaded", Connection::kConnected, LogListBody({{0, "service.log"}}), "U---"},
      {"connected, no logs", Connection::kConnected, LogListBody({}), "U---"},
      {"disconnected with logs", Connection::kNotConnected, LogListBody({{0, "service.log"}}), "-SCF"},
      {"disconnected without logs", Connection::kNotConnected, LogListBody({}), "----"},
  };
  for (const Case& c : cases) {
    connection_->SetState(c.state);
    connection_->SetLogFiles(c.logs);
    // Leaves the page so that the next SetItem() fills it again from the new list; item_ is the
    // same object in all the cases.
    page_.OnPageDeactivate();
    page_.SetItem(item_, {}, false);
    EXPECT_EQ(Commands(), c.commands) << c.what;
    EXPECT_EQ(page_.IsPageHidden(), c.state != Connection::kConnected) << c.what;
  }
}

// The list grows from one log to two between the calls, so the number of entries tells whether the
// selector was filled again.
TEST_F(HostLogPageTest, ARefreshKeepsTheFillUntilThePageIsLeft) {
  connection_->SetLogFiles(LogListBody({{0, "service.log"}}));
  page_.SetItem(item_, {}, false);
  // This refresh is what makes the following SetItem() for the same server keep the entries it
  // has.
  page_.UpdateItem({});
  connection_->SetLogFiles(LogListBody({{0, "service.log"}, {1, "service.log.1"}}));
  page_.SetItem(item_, {}, false);
  EXPECT_EQ(SelectorTexts().size(), 1u) << "the same server after a refresh is not filled again";
  page_.OnPageDeactivate();
  page_.SetItem(item_, {}, false);
  EXPECT_EQ(SelectorTexts().size(), 2u) << "after leaving the page it is";
}

TEST_F(HostLogPageTest, UpdateKeepsTheChosenLogWhenTheListGainsANewFirstEntry) {
  // The lambda is called on the spot, only to build the reply inside the argument.
  peer_.Reply(Match::kExact, "getloglist", [] {
    ControlReply reply;
    reply.xmlBody = LogListBody({{0, "service.log"}, {1, "service.log.1"}});
    return reply;
  }());
  // Brings the first list from the peer into the connection; the page is filled from there, so
  // this has to come before SetItem().
  ASSERT_TRUE(controller_.RefreshLogFiles(host_));
  page_.SetItem(item_, {}, false);
  // Position 1 is "service.log.1", the log the rest of the test follows by its name.
  page_.toolBar().ComboSetCurSel(HostLogPage::kSelectorId, 1);

  ControlReply grown;
  // The new list names the current log first: the one chosen before is now at position 2.
  grown.xmlBody = LogListBody({{0, "service.log.new"}, {1, "service.log"}, {2, "service.log.1"}});
  // Takes the place of the reply scripted above for the same command, so the update receives the
  // longer list.
  peer_.Reply(Match::kExact, "getloglist", grown);
  ControlReply file = ControlReply::Ok();
  // Both sizes are 6: the five letters of "older" and the newline.
  file.Field("LogFilename", "service.log.1").Field("LogSize", "6").Field("Length", "6");
  file.payload = "older\n";
  peer_.Reply(Match::kPrefix, "getlog", file);
  page_.UpdateLog();
  // The choice has to follow the name. Keeping position 1 would now mean "service.log", and the
  // download checked below would ask for the wrong file.
  EXPECT_EQ(Selected(), 2);
  EXPECT_NE(Sent("getlog ").back().find(R"("service.log.1")"), std::string::npos) << Sent("getlog ").back();
  // The viewer counts its rows from 1, so this is the first line, without its newline.
  EXPECT_EQ(page_.viewer().GetRowText(1), "older");
  EXPECT_EQ(Commands(), "USCF") << "an open log can be saved, copied and searched";
}

// The server's name for the log leads out of the logs folder: the download writes nothing and
// the page says why, with the server still connected.
TEST_F(HostLogPageTest, AHostileLogNameWritesNothingOutsideTheLogsFolder) {
  connection_->SetLogFiles(LogListBody({{0, "service.log"}}));
  page_.SetItem(item_, {}, false);
  // The folder's path is used with ".." and nothing between them further down, so it has to end in
  // a separator.
  const std::string logs = GetConfigurationManager().GetLogsFolder();
  // The four forms are a step up with a slash, a step up with a backslash, a subfolder, and a
  // drive prefix. The list on the page names only "service.log"; the bad name comes in the reply
  // to the download.
  for (const std::string name : {"../outside.log", "..\\outside.log", "sub/inside.log", "C:outside.log"}) {
    ControlReply reply = ControlReply::Ok();
    reply.Field("LogFilename", name).Field("LogSize", "5").Field("Length", "5");
    reply.payload = "bytes";
    peer_.Reply(Match::kPrefix, "getlog", reply);
    peer_.Reply(Match::kExact, "getloglist", [] {
      ControlReply list;
      list.xmlBody = LogListBody({{0, "service.log"}});
      return list;
    }());
    // Counted anew in each round, so that each name must bring exactly one dialog, neither none
    // nor two.
    const std::size_t shown = script_.task_dialogs_shown().size();
    page_.UpdateLog();
    ASSERT_EQ(script_.task_dialogs_shown().size(), shown + 1) << name;
    EXPECT_EQ(script_.task_dialogs_shown().back().content, "The log file could not be opened.") << name;
    // The dialog's text is the same for any copy that cannot be opened; the expanded part tells
    // the reasons apart. Here it has to speak of the path, in the next test of the local copy.
    EXPECT_NE(script_.task_dialogs_shown().back().expanded_information.find("path"), std::string::npos)
        << script_.task_dialogs_shown().back().expanded_information;
    EXPECT_EQ(connection_->GetState(), Connection::kConnected) << name;
  }
  std::vector<os::DirectoryEntry> written;
  // Looks one level above the logs folder for the names that step up, then inside the folder for
  // the one that names a subfolder.
  os::ListFolder(logs + "..", "*outside*", &written);
  EXPECT_TRUE(written.empty());
  os::ListFolder(logs, "*", &written);
  for (const os::DirectoryEntry& entry : written) EXPECT_EQ(entry.name.find("inside"), std::string::npos) << entry.name;
}

// A plain name the console's file system cannot take (over 255 bytes): the copy is not written,
// which the page says, and the server that answered stays connected.
TEST_F(HostLogPageTest, ALogWhoseCopyCannotBeWrittenLeavesTheServerConnected) {
  // Has no separator, so it passes as a plain name and the failure comes from writing the file.
  const std::string name(300, 'n');
  connection_->SetLogFiles(LogListBody({{0, name}}));
  page_.SetItem(item_, {}, false);
  ControlReply reply = ControlReply::Ok();
  // Unlike the replies above, this one has no LogFilename field; the long name comes from the list
  // alone.
  reply.Field("LogSize", "5").Field("Length", "5");
  reply.payload = "bytes";
  peer_.Reply(Match::kPrefix, "getlog", reply);
  peer_.Reply(Match::kExact, "getloglist", [&] {
    ControlReply list;
    list.xmlBody = LogListBody({{0, name}});
    return list;
  }());
  const std::size_t shown = script_.task_dialogs_shown().size();
  page_.UpdateLog();
  ASSERT_EQ(script_.task_dialogs_shown().size(), shown + 1);
  EXPECT_EQ(script_.task_dialogs_shown().back().content, "The log file could not be opened.");
  // Tells this failure from a refused name, whose explanation speaks of the path.
  EXPECT_NE(script_.task_dialogs_shown().back().expanded_information.find("local copy"), std::string::npos)
      << script_.task_dialogs_shown().back().expanded_information;
  // The failure is on the console's side, so it must not be taken for a lost connection.
  EXPECT_EQ(connection_->GetState(), Connection::kConnected);
}

// The dialog can disappear in two ways that have to be kept apart: hidden along with the main
// window, after which it returns, and closed by the user, after which it does not.
TEST_F(HostLogPageTest, TheFindDialogLeavesWithTheMainWindowAndComesBackUnlessClosed) {
  page_.viewer().ShowFindDialog();
  CSyntaxEditFindDialog& dialog = page_.viewer().findDialog();
  ASSERT_TRUE(dialog.IsVisible());
  page_.OnMainWindowShow(IConsoleNotificationView::kMainWindowHidden);
  EXPECT_FALSE(dialog.IsVisible());
  page_.OnMainWindowShow(IConsoleNotificationView::kMainWindowShown);
  EXPECT_TRUE(dialog.IsVisible());

  // Stands for the user's click on the close button. Send() delivers the message at once, so the
  // next line can check the result directly.
  dialog.Send(ui::msg::kClose);
  EXPECT_FALSE(dialog.IsVisible());
  page_.OnMainWindowShow(IConsoleNotificationView::kMainWindowHidden);
  page_.OnMainWindowShow(IConsoleNotificationView::kMainWindowShown);
  EXPECT_FALSE(dialog.IsVisible()) << "a dialog the user closed stays closed";

  // Another server closes the dialog.
  page_.viewer().ShowFindDialog();
  // A newly made item counts as another one for the page, although the connection behind it is the
  // same.
  page_.SetItem(GetSnapinsStorage().CreateHostItem(connection_, 1000), {}, false);
  // Lets the messages still waiting be handled before the check, as the running loop would do.
  ui::ProcessPendingMessages();
  EXPECT_FALSE(dialog.IsVisible());
}

}  // namespace
