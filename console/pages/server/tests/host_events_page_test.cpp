// The server events page in a real window under the offscreen platform: its rows, the days it
// steps through and what each load asks for. The events come from the scripted control-protocol
// peer (the service's own table behind it), whose record of lines shows every query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/server_event_descriptor.h"
#include "console/model/server_events.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_events_page.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// A reply of event lines as the service writes them, with the day they belong to.
ControlReply Events(const std::vector<std::string>& lines, const std::string& day = "2026-12-19") {
  ControlReply reply;
  // Every line ends in CR LF and the interval line adds one more pair, so the payload closes with
  // a blank line. An empty list of lines still gives the interval line, hence a day.
  for (const std::string& line : lines) reply.payload.append(line).append("\r\n");
  reply.payload.append("IntervalBegin=" + day + "_0:0:0;IntervalEnd=" + day + "_23:59:59\r\n\r\n");
  return reply;
}

// Builds one event line for a fixed code and day. The seconds are uid % 60, so events 9 and 10
// fall at 10:0:9 and 10:0:10, and 2147483648 and 4294967295 at 10:0:8 and 10:0:15: in each test
// here that loads several events, a larger UID also has the later time. The day stays 2026-12-19
// even when Events() gets another one.
std::string Event(uint32_t uid, int severity, const std::string& message) {
  return "UID=" + std::to_string(uid) + ";code=270;sev=" + std::to_string(severity) +
         ";time=2026-12-19_10:0:" + std::to_string(uid % 60) + ";msg=" + message;
}

// Holds one page over a logged-in connection. Tests script the peer's replies first, then call
// LoadAndShow(), then read rows through Uids() and the last request through LastQuery().
class HostEventsPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    // The front controller is reached through a global, so it has to be in place before the page
    // is created and used. A failed ASSERT below skips the test body but not TearDown(), which
    // therefore has to cope with a half-done set-up.
    SetFrontController(&controller_);
    controller_.SetMainFrame(&views_);
    ASSERT_TRUE(service_.LogIn(server_, connection_));
    connection_->SetState(Connection::kConnected);
    ASSERT_TRUE(page_.Create(&host_));
    page_.Show(true);
    page_.Move(ui::Rect{0, 0, 1000, 400});
  }
  void TearDown() override {
    // The main frame is taken off the controller and the global is cleared while all three objects
    // still live. Members die in reverse order, so views_ goes before controller_, which would
    // otherwise hold a pointer to a dead object.
    controller_.SetMainFrame(nullptr);
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(server_);
    LumivaneFacade::Shutdown();
  }
  ScriptedControlPeer& peer() { return *service_.peer; }
  // Loads the events into the model before the page gets its item, so the reply for the empty
  // eventUID has to be scripted before this call. A failed load ends only this helper, not the
  // test that called it.
  void LoadAndShow() {
    ASSERT_TRUE(connection_->GetServerEvents()->Load(server_));
    page_.SetItem(GetSnapinsStorage().CreateHostItem(connection_, 1000), {}, false);
    page_.OnPageActivate();
  }
  // The UIDs of the rows, top to bottom.
  std::vector<std::string> Uids() {
    std::vector<std::string> uids;
    // Column 1 holds the UID as text; the tests also read column 0 for the severity and column 4
    // for the message.
    for (int row = 0; row < page_.list().GetRowCount(); ++row) uids.push_back(page_.list().GetCellLook(row, 1).text);
    return uids;
  }
  // Goes through the whole record and keeps the last line that begins with the events query, so
  // other commands in between do not matter. Gives an empty string when no events were asked for.
  std::string LastQuery() {
    std::string last;
    for (const std::string& line : peer().Lines()) {
      if (line.rfind("list -what:\"events\"", 0) == 0) last = line;
    }
    return last;
  }

  // The order of the members counts: page_ comes after host_, its parent window, so it is
  // destroyed first.
  ServiceBehindPeer service_;
  HostID server_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  controls_testing::HostWindow host_{1020, 420};
  HostEventsPage page_;
};

// Runs without the fixture, so it sets up the console itself; no peer or window is needed for two
// static lookups.
TEST(HostEventsRecords, SeveritiesGiveTheirTextsAndIcons) {
  SetUpConsoleForTests();
  struct Case {
    uint8_t severity;
    const char* text;
    uint32_t icon;
  };
  // 1 to 3 are the known severities. 0 and 7 stand for values below and above them, and both must
  // fall back to "Unknown" and icon 0.
  const Case cases[] = {{1, "Info", 393}, {2, "Warning", 392}, {3, "Error", 391}, {0, "Unknown", 0}, {7, "Unknown", 0}};
  for (const Case& c : cases) {
    // The key is looked up in the localization texts, so this checks the key and its text
    // together. The severity is cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(GetLocalizationManager().GetText(HostEventsListRecord::SeverityKey(c.severity)), c.text) << int(c.severity);
    EXPECT_EQ(HostEventsListRecord::SeverityIcon(c.severity), c.icon) << int(c.severity);
  }
}

TEST_F(HostEventsPageTest, TodayAsksForNewerEventsOnlyAndTheSelectionStaysOnItsEvent) {
  // An empty eventUID is the request made while no event is held: it brings the whole of today.
  // "<b>" in the second message shows that markup in an event stays plain text in the cell.
  peer().Reply(Match::kExact, "list -what:\"events\" -eventUID:\"\"",
               Events({Event(9, 1, "first"), Event(10, 2, "second <b>")}));
  LoadAndShow();
  EXPECT_EQ(LastQuery(), "list -what:\"events\" -eventUID:\"\"");
  EXPECT_EQ(Uids(), (std::vector<std::string>{"10", "9"})) << "the newest on top";
  EXPECT_EQ(page_.list().GetCellLook(0, 0).text, "Warning");
  EXPECT_EQ(page_.list().GetCellLook(0, 4).text, "Target second <b> added without devices") << "the code's text";
  EXPECT_NE(page_.toolBar().GetCaptionAt(1).find("2026-12-19"), std::string::npos) << page_.toolBar().GetCaptionAt(1);

  // The refresh asks from the newest shown on; the repeated one is not added again.
  page_.list().SetFocusedRow(1);
  // The peer sends event 10 again along with 11 and 12, so the page has to drop the duplicate by
  // its UID. Severity 7 on event 12 checks the unknown text in a real row.
  peer().Reply(Match::kExact, "list -what:\"events\" -eventUID:\"10\"",
               Events({Event(10, 2, "second <b>"), Event(11, 3, "third"), Event(12, 7, "fourth")}));
  page_.OnRefresh();
  EXPECT_EQ(LastQuery(), "list -what:\"events\" -eventUID:\"10\"");
  EXPECT_EQ(Uids(), (std::vector<std::string>{"12", "11", "10", "9"}));
  EXPECT_EQ(page_.list().GetSelectedRows(), std::vector<int>{3}) << "still on event 9";
  EXPECT_EQ(page_.list().GetCellLook(0, 0).text, "Unknown");
  EXPECT_EQ(page_.toolBar().GetCaptionAt(1), "Server Events for Period 2026-12-19");
  ui::ProcessPendingMessages();  // the tool bar lays the longer period out as the loop would
  EXPECT_TRUE(ui::testing::SaveScreenshot(page_, ui::testing::ScreenshotPath("server_pages", "server_events")));
}

// The same eventUID field carries a UID or a negative number of days, as "-1" for yesterday in the
// next test. 2147483648 read as a signed 32-bit number is -2147483648, so it has to be written
// unsigned to remain a UID.
TEST_F(HostEventsPageTest, ARefreshAsksFromANewestUidPastTwoToTheThirtyFirstAsThatUid) {
  peer().Reply(Match::kExact, "list -what:\"events\" -eventUID:\"\"", Events({Event(2147483648u, 1, "a")}));
  // 4294967295 is the largest 32-bit UID and would be -1 if signed. It must still sort above
  // 2147483648 as the newer event.
  peer().Reply(Match::kExact, "list -what:\"events\" -eventUID:\"2147483648\"",
               Events({Event(2147483648u, 1, "a"), Event(4294967295u, 1, "b")}));
  LoadAndShow();
  page_.OnRefresh();
  EXPECT_EQ(LastQuery(), "list -what:\"events\" -eventUID:\"2147483648\"") << "not a day back";
  EXPECT_EQ(Uids(), (std::vector<std::string>{"4294967295", "2147483648"}));
}

TEST_F(HostEventsPageTest, ThePreviousDayIsAskedWholeAndNextDayIsOffAtToday) {
  peer().Reply(Match::kExact, "list -what:\"events\" -eventUID:\"\"", Events({Event(5, 1, "today")}));
  // Only the interval line carries the earlier day here; the time inside event 3 is still the
  // fixed one from Event().
  peer().Reply(Match::kExact, "list -what:\"events\" -eventUID:\"-1\"", Events({Event(3, 1, "yesterday")}, "2026-12-18"));
  LoadAndShow();
  EXPECT_FALSE(page_.toolBar().IsControlEnabled(HostEventsPage::kNextDayCommand));
  EXPECT_TRUE(page_.toolBar().IsControlChecked(HostEventsPage::kTodayCommand));
  // Stepping back replaces the rows instead of adding to them, so event 5 is gone until today is
  // loaded again.
  page_.OnPreviousDay();
  EXPECT_EQ(LastQuery(), "list -what:\"events\" -eventUID:\"-1\"");
  EXPECT_EQ(Uids(), (std::vector<std::string>{"3"})) << "that day only";
  EXPECT_TRUE(page_.toolBar().IsControlEnabled(HostEventsPage::kNextDayCommand));
  page_.OnNextDay();
  // Offset 0 is today. The query is then the one with the empty UID, not one from UID 5, because
  // the rows of yesterday and the earlier ones of today are no longer held.
  EXPECT_EQ(page_.day_offset(), 0);
  EXPECT_EQ(LastQuery(), "list -what:\"events\" -eventUID:\"\"") << "the list was emptied, today asked whole";
  EXPECT_EQ(Uids(), (std::vector<std::string>{"5"}));
  EXPECT_FALSE(page_.toolBar().IsControlEnabled(HostEventsPage::kNextDayCommand));
}

TEST_F(HostEventsPageTest, UidAndCodeSortAsTextAndADisconnectedServerHidesTheTab) {
  peer().Reply(Match::kExact, "list -what:\"events\" -eventUID:\"\"", Events({Event(9, 1, "a"), Event(10, 1, "b")}));
  LoadAndShow();
  // Sorts by column 1, the UID. Compared as text, "10" comes before "9" because '1' is less than
  // '9'; compared as numbers in the same direction, 9 would come first.
  page_.list().SetSortOrder({ui::ReportOrderKey{1, true}});
  EXPECT_EQ(Uids(), (std::vector<std::string>{"10", "9"})) << "10 before 9 as text";
  // A right click selects the row under it and opens no menu.
  ui::testing::ModalScript script;
  const ui::Rect second = page_.list().GetRowRect(1);
  // Aims at the middle of the row's height and 20 pixels in from its left edge, so the click lands
  // inside row 1 whatever the row height is.
  ui::testing::Click(page_.list(), {second.left + 20, (second.top + second.bottom) / 2}, ui::testing::MouseButton::kRight);
  EXPECT_EQ(page_.list().GetSelectedRows(), std::vector<int>{1});
  EXPECT_TRUE(script.menus_shown().empty());
  EXPECT_FALSE(page_.IsPageHidden());
  // No new item is given to the page between the two checks, so IsPageHidden() has to answer from
  // the connection's present state.
  connection_->SetState(Connection::kNotConnected);
  EXPECT_TRUE(page_.IsPageHidden());
}

}  // namespace
