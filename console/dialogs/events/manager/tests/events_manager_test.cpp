// The events manager against the scripted control peer, which answers "getEvents" with the
// events of each case: which pop-ups appear (read back from the notification manager's open
// pop-ups under the offscreen platform), and which UID the notification section keeps.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "console/dialogs/events/manager/events_manager.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_events.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/console_notification_popup.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_notification.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using Peer = test_support::ScriptedControlPeer;

// An answer of events with the UIDs `first` to `last` (severity `severity` for the newest, 2 for
// the others), as the service sends them.
Peer::ControlReply EventsAnswer(uint32_t first, uint32_t last, uint32_t severity) {
  Peer::ControlReply reply;
  // With `first` above `last` the answer holds no events, just the closing blank line. The test
  // for 0 ends the loop when `uid` wraps around, which a `last` of 0xffffffff would otherwise turn
  // into an endless loop.
  for (uint32_t uid = first; uid <= last && uid != 0; ++uid) {
    reply.payload += "UID=" + std::to_string(uid) + ";code=261;sev=" +
                     std::to_string(uid == last ? severity : 2) + ";time=2016-8-8_18:15:8;msg=disk" +
                     std::to_string(uid) + "\r\n";
  }
  reply.payload += "\r\n";
  return reply;
}

class ServerEventsManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    // Static, so that the folder outlives this function and serves every test of the suite.
    static os::testing::TempFolder home;
    // Set before the tests touch the configuration, so that the marks and options they store land
    // in the temporary folder instead of the user's own settings.
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    CLVConnectTransformTo::LoadTable();
  }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    // Every event kept: the load that makes the events known.
    peer_.Reply(Peer::Match::kExact, "list -what:\"events\" -eventUID:\"0xffffffff\"", EventsAnswer(1, 1, 1));
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    // State 0 is the only one CheckServerEvents accepts as connected.
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    connection_ = GetConnectionsStorage().FindConnection(host_);
    ASSERT_NE(connection_.Get(), nullptr);
    // Without loaded events ProcessServerEvents returns early and no pop-up could appear.
    ASSERT_TRUE(connection_->LoadServerEvents());
    key_ = EventsManager::ServerKey(host_);
  }
  void TearDown() override {
    // Drops the open pop-ups, so that the next test's PopupTexts starts from an empty list.
    DestroyNotificationManager();
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  OptionsNotification& Notification() { return GetConfigurationManager().GetNotificationOptions(); }
  // The server's newest events are `first` to `last`; the last announced one is `announced`.
  void Serve(int32_t announced, uint32_t first, uint32_t last, uint32_t severity) {
    // The text "kept" stands for connection data that a check has to write back unchanged along
    // with the new UID.
    Notification().SetEventMark(key_, announced, "kept");
    // The peer matches the whole command, so a query from any other UID would miss this answer. A
    // mark of 0 is sent as an empty UID, not as "0".
    peer_.Reply(Peer::Match::kExact,
                "list -what:\"events\" -eventUID:\"" + (announced == 0 ? std::string() : std::to_string(announced)) + "\"",
                EventsAnswer(first, last, severity));
  }
  // Only the information flag varies; pop-ups, warnings and errors stay on and "all" stays off.
  void SetInformation(int32_t info) { Notification().SetPopupSettings(key_, 1, 0, info, 1, 1); }
  // The texts of the open pop-ups' messages, oldest first.
  std::vector<std::string> PopupTexts() {
    std::vector<std::string> texts;
    for (ConsoleNotificationPoupControl* popup : GetNotificationManager().GetOpenPopups()) {
      // The message is cut out of the markup, from its known opening words up to the next tag. A
      // pop-up with neither opening adds nothing to the list.
      const std::string& markup = popup->GetItem(0).markup;
      for (const std::string& candidate : {std::string("Device "), std::string("You have")}) {
        const std::size_t at = markup.find(candidate);
        if (at != std::string::npos) texts.push_back(markup.substr(at, markup.find('<', at) - at));
      }
    }
    return texts;
  }
  int32_t StoredUid() { return Notification().GetEventMark(key_).lastId; }

  Peer peer_;
  HostID host_;
  SharedPtr<Connection> connection_;
  std::string key_;
};

TEST_F(ServerEventsManagerTest, OneNewErrorGivesOneErrorPopupWithTheDefaultOptions) {
  // The answer repeats the marked event 10, as the query starts at the mark itself. The difference
  // is 11 - 10 = 1, so the error option alone decides.
  Serve(10, 10, 11, 3);
  EXPECT_TRUE(GetEventsManager().CheckServerEvents(host_));
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"Device disk11 removed"});
  const ConsoleNotificationPoupControl& popup = *GetNotificationManager().GetOpenPopups().at(0);
  EXPECT_NE(popup.GetItem(0).markup.find("BorderBrush='#f35e5e'"), std::string::npos) << "an error's look";
  EXPECT_EQ(StoredUid(), 11);
  EXPECT_EQ(Notification().GetEventMark(key_).lastConnectData, "kept");
  EXPECT_TRUE(ui::testing::SaveScreenshot(popup, ui::testing::ScreenshotPath("dialogs", "event_popup")));
}

TEST_F(ServerEventsManagerTest, ThreeNewOnesShowOnlyWithInformationOnOldestFirst) {
  // UIDs 11 to 13 give a difference of 3, the largest that is still shown event by event. The
  // first two are warnings and the last is an error.
  Serve(10, 10, 13, 3);
  EXPECT_TRUE(GetEventsManager().CheckServerEvents(host_));
  EXPECT_TRUE(PopupTexts().empty()) << "information off: not even the warnings and errors";
  EXPECT_EQ(StoredUid(), 13);

  SetInformation(1);
  // Sets the mark back to 10; after the first check it stands at 13 and the same events would no
  // longer be new.
  Serve(10, 10, 13, 3);
  EXPECT_TRUE(GetEventsManager().CheckServerEvents(host_));
  EXPECT_EQ(PopupTexts(), (std::vector<std::string>{"Device disk11 removed", "Device disk12 removed",
                                                    "Device disk13 removed"}));
  EXPECT_EQ(StoredUid(), 13);
}

TEST_F(ServerEventsManagerTest, ManyNewOnesGiveTheSummaryWithInformationOn) {
  SetInformation(1);
  // 25 - 10 = 15 is more than three, so one summary carries that number instead of fifteen
  // pop-ups.
  Serve(10, 10, 25, 1);
  EXPECT_TRUE(GetEventsManager().CheckServerEvents(host_));
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"You have 15 new Events on Server " + key_ +
                                                   " so check Event Log"});
  EXPECT_EQ(StoredUid(), 25);
  SetInformation(0);
  // Removes the first summary, so that the empty list below speaks for the second check alone.
  DestroyNotificationManager();
  Serve(25, 25, 40, 1);
  EXPECT_TRUE(GetEventsManager().CheckServerEvents(host_));
  EXPECT_TRUE(PopupTexts().empty());
  EXPECT_EQ(StoredUid(), 40);
}

TEST_F(ServerEventsManagerTest, NoNewEventsShowNothingAndKeepTheUid) {
  // The newest event is the marked one, which gives a difference of 0.
  Serve(10, 10, 10, 3);
  EXPECT_TRUE(GetEventsManager().CheckServerEvents(host_));
  EXPECT_TRUE(PopupTexts().empty());
  EXPECT_EQ(StoredUid(), 10);
}

TEST_F(ServerEventsManagerTest, ARestartedServiceIsAnnouncedAgainFromItsNewNumbering) {
  SetInformation(1);
  // The service lost its events: from UID 500 on there are none, and today's are 1 to 3.
  Serve(500, 1, 0, 1);
  // The first query, from 500, finds nothing, so the newest UID falls below the mark and the
  // manager asks again from 0. That second query carries an empty UID and gets events 1 to 3, a
  // difference of 3, shown one by one because information is on.
  peer_.Reply(Peer::Match::kExact, "list -what:\"events\" -eventUID:\"\"", EventsAnswer(1, 3, 2));
  EXPECT_TRUE(GetEventsManager().CheckServerEvents(host_));
  EXPECT_EQ(PopupTexts(), (std::vector<std::string>{"Device disk1 removed", "Device disk2 removed",
                                                    "Device disk3 removed"}));
  EXPECT_EQ(StoredUid(), 3);
}

TEST_F(ServerEventsManagerTest, APopupOfTheRefreshThreadIsMadeOnTheUserInterfaceThread) {
  Serve(10, 10, 11, 3);
  bool result = false;
  std::thread refresh([&] { result = GetEventsManager().CheckServerEvents(host_); });
  // The join makes `result` readable here and proves that the check does not wait for the
  // user-interface thread, which is blocked meanwhile.
  refresh.join();
  EXPECT_TRUE(result);
  EXPECT_TRUE(GetNotificationManager().GetOpenPopups().empty()) << "not made on the refresh thread";
  // Runs the posted closure, and the pop-up appears only now.
  ui::ProcessPendingMessages();
  EXPECT_EQ(PopupTexts(), std::vector<std::string>{"Device disk11 removed"});
}

TEST_F(ServerEventsManagerTest, AServerNotConnectedOrWithoutEventsIsNotAsked) {
  // SetUp has already asked for events, so the test compares with this count instead of with zero.
  const size_t asked = peer_.CountLines("list -what:\"events\"");
  GetConnectionsStorage().SetConnectionState(host_, 1, "", "");
  EXPECT_FALSE(GetEventsManager().CheckServerEvents(host_));
  // This host was never added to the storage, so the check ends at the lookup.
  EXPECT_FALSE(GetEventsManager().CheckServerEvents(HostID("127.0.0.1", "1")));
  EXPECT_EQ(peer_.CountLines("list -what:\"events\""), asked);
  // Called directly, the method skips the connection state test. Its true says nothing about the
  // query's success, since it returns true after a failed one as well.
  EXPECT_TRUE(GetEventsManager().ProcessServerEvents(connection_)) << "connected or not, the events are loaded";
}

TEST(ServerEventsManagerKey, AServerIsKeyedByItsHostNameOrElseItsAddress) {
  // Only the host name forms the key; the port 3261 is in neither result.
  EXPECT_EQ(EventsManager::ServerKey(HostID("stor1", "", "3261")), "stor1");
  EXPECT_EQ(EventsManager::ServerKey(HostID("10.0.0.5", "3261")), "10.0.0.5");
}

}  // namespace
