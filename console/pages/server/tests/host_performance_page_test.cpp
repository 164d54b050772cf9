// The performance page in a real window over the scripted peer: what it sends when, and the
// choice it stores per server. (The page over a whole node is the main window's end-to-end
// test.)
#include <gtest/gtest.h>

#include <string>

#include "console/controller/snapins_storage.h"
#include "console/controller/tests/scripted_server_test.h"
#include "console/dialogs/server/server_options_dialog.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_performance_page.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/wizard/property_sheet.h"

namespace {

using Peer = test_support::ScriptedControlPeer;

// Runs the page in a shown window and counts the "queryperfdata " commands the scripted peer got,
// so one download of the picture shows as one more query. SetUp prepares the peer's reply, the
// stored settings, the page and the item; a test then passes the item to SetItem and works on from
// there. The first item is kept without a query, and activating the page sends the first one. The
// counts are running totals, so the expected number carries on from step to step.
class HostPerformancePageTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone; without this check the
    // lines below would go on with a connection that was not made.
    if (HasFatalFailure()) return;
    Peer::ControlReply none;
    none.xmlBody = "<response><CounterType>1</CounterType><RecordsCount>0</RecordsCount>"
                   "<PayloadSize>0</PayloadSize></response>";
    peer_.Reply(Match::kPrefix, "queryperfdata ", none);
    connection_ = GetConnectionsStorage().FindConnection(host_);
    // All three numbers are 0, so the period starts as 0, the last hour, and the 1 read back in
    // the first test comes from its click.
    GetConfigurationManager().GetPerformanceOptions().SetHostSettings("127.0.0.1", false, 0, 0, 0, "", "server");
    ASSERT_TRUE(page_.Create(&window_));
    page_.Move(ui::Rect{0, 0, 980, 620});
    page_.Show(true);
    item_ = GetSnapinsStorage().CreateHostItem(connection_, 1000);
  }
  void Click(int command) { page_.Send(ui::msg::kCommand, static_cast<uintptr_t>(command), 0); }
  std::size_t Queries() const { return Sent("queryperfdata ").size(); }

  // Declared before the page, so the parent window is destroyed after its child.
  controls_testing::HostWindow window_{1000, 640};
  HostPerformancePage page_;
  SharedPtr<Connection> connection_;
  SharedPtr<SnapinItem> item_;
};

TEST_F(HostPerformancePageTest, ThePeriodShownAlreadySendsNothingAndAnotherIsStoredForTheServer) {
  page_.SetItem(item_, {}, false);
  EXPECT_EQ(Queries(), 0u) << "the first item is only kept";
  page_.OnPageActivate();
  ASSERT_EQ(Queries(), 1u);
  EXPECT_NE(Sent("queryperfdata ")[0].find("-type:cpu"), std::string::npos) << Sent("queryperfdata ")[0];

  Click(HostPerformancePage::kLastHourCommand);
  EXPECT_EQ(Queries(), 1u) << "the last hour is shown already";
  EXPECT_TRUE(page_.toolBar().IsControlChecked(HostPerformancePage::kLastHourCommand));

  Click(HostPerformancePage::kLast24HoursCommand);
  EXPECT_EQ(Queries(), 2u);
  EXPECT_TRUE(page_.toolBar().IsControlChecked(HostPerformancePage::kLast24HoursCommand));
  EXPECT_FALSE(page_.toolBar().IsControlChecked(HostPerformancePage::kLastHourCommand));
  EXPECT_EQ(page_.serverName(), "127.0.0.1") << "a server without a host name is keyed by its address";
  EXPECT_EQ(GetConfigurationManager().GetPerformanceOptions().GetHostSettings("127.0.0.1").period, 1);

  page_.SetItem(item_, {}, false);
  EXPECT_EQ(Queries(), 2u) << "the same server again draws nothing";
  page_.Show(false);
  page_.UpdateItem({});
  EXPECT_EQ(Queries(), 2u) << "a page that is not shown downloads nothing";
  page_.Show(true);
  page_.OnPageActivate();
  EXPECT_EQ(Queries(), 3u) << "it draws once it is shown";
}

TEST_F(HostPerformancePageTest, AServerWithoutAConnectionHasNoPerformanceTab) {
  page_.SetItem(item_, {}, false);
  EXPECT_FALSE(page_.IsPageHidden());
  // The state changes with no new SetItem: the page has to look at the connection's present state
  // when it is asked.
  connection_->SetState(Connection::kNotConnected);
  EXPECT_TRUE(page_.IsPageHidden());
}

TEST_F(HostPerformancePageTest, TheNoticesLinkOpensTheServersOptionsOnTheirPerformancePage) {
  page_.SetItem(item_, {}, false);
  page_.OnPageActivate();
  ASSERT_NE(page_.view().GetMarkupText().find("Tag='5'>Enable Performance Monitor</Hyperlink>"), std::string::npos)
      << "the scripted server's monitor is off";
  const std::size_t queries = Queries();
  // A private message posted to the sheet, so that the handler runs from the open sheet's message
  // loop and not while the dialog is still being handed over.
  constexpr uint32_t kAct = ui::msg::kUser + 92;
  int openedOn = -1;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<ServerOptionsDialog&>(dialog);
    sheet.OnMessage(kAct, [&sheet, &openedOn](uintptr_t, intptr_t) {
      openedOn = sheet.GetActiveIndex();
      sheet.PressButton(ui::psbtn::kOk);
      return 0;
    });
    sheet.Post(kAct);
  });
  page_.OnInfoLink(3);
  EXPECT_TRUE(script_.dialogs_shown().empty()) << "another tag opens nothing";
  // The call returns once the sheet is closed, so openedOn can be read on the next line; it stays
  // -1 if no dialog came.
  page_.OnInfoLink(PerformanceChart::kEnableMonitorLink);
  EXPECT_EQ(openedOn, ServerOptionsDialog::kPerformancePage);
  EXPECT_EQ(Queries(), queries) << "the monitor is still off: no new picture";
}

}  // namespace
