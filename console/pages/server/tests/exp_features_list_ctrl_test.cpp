// The experimental-features pane in a real window under the offscreen platform, filled from a
// server's features as its connection keeps them.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/exp_features_list_ctrl.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using pane_testing::TextsOf;

// Each test starts with a visible, empty pane and with server_ held by the connections store.
// FillWith depends on that entry, because it finds the connection by this HostID and not through a
// pointer kept by the fixture.
class ExpFeaturesPaneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ASSERT_TRUE(pane_.Create(&host_, 1, ui::Rect{0, 0, 500, 300}));
    pane_.Show(true);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(server_, {}, "root", {}, false));
  }
  // The last test has already removed the server itself, so there this runs for a server that the
  // store no longer holds.
  void TearDown() override { GetConnectionsStorage().RemoveConnection(server_); }
  // Fills the pane from features given as (module, status) records.
  void FillWith(const std::string& records) {
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
    connection->SetExpFeatures("<response>" + records + "</response>");
    pane_.Fill(GetSnapinsStorage().CreateHostItem(connection, 1000));
  }

  controls_testing::HostWindow host_{520, 320};
  ExpFeaturesListCtrl pane_;
  HostID server_{"127.0.0.9", "3261"};
};

std::string Feature(const std::string& module, const std::string& status) {
  return "<expfeature><module>" + module + "</module><status>" + status + "</status></expfeature>";
}

TEST_F(ExpFeaturesPaneTest, TheStatusLinkFollowsTheFirstFeature) {
  struct Case {
    const char* name;
    std::string records;
    std::string texts;
    unsigned link;
  };
  // The first record decides the link: with lsfs at "no" the pane offers the experimental modules,
  // although dedupe after it says "yes". The comparison heeds case, so "No" gives the same link as
  // an empty list.
  const Case cases[] = {
      {"no features", "", "EXPERIMENTAL MODULES ENABLED|Switch to Release Modules|", ExpFeaturesListCtrl::kSwitchToRelease},
      {"release modules in use", Feature("lsfs", "no") + Feature("dedupe", "yes"),
       "EXPERIMENTAL MODULES ENABLED|Switch to Experimental Modules|lsfs|no|dedupe|yes|",
       ExpFeaturesListCtrl::kSwitchToExperimental},
      {"a status in other letters", Feature("lsfs", "No"),
       "EXPERIMENTAL MODULES ENABLED|Switch to Release Modules|lsfs|No|", ExpFeaturesListCtrl::kSwitchToRelease},
  };
  // One pane is refilled for all the cases, so comparing the whole text also shows that earlier
  // rows are gone: the third case must not list dedupe any more.
  for (const Case& c : cases) {
    FillWith(c.records);
    EXPECT_EQ(TextsOf(pane_), c.texts) << c.name;
    EXPECT_NE(pane_.GetMarkupText().find("Tag='" + std::to_string(c.link) + "'"), std::string::npos) << c.name;
  }
  EXPECT_TRUE(ui::testing::SaveScreenshot(pane_, ui::testing::ScreenshotPath("server_pages", "exp_features")));
}

TEST_F(ExpFeaturesPaneTest, AServerTheStoreDoesNotHoldLeavesThePaneAsItWas) {
  FillWith(Feature("lsfs", "no"));
  const std::string before = pane_.GetMarkupText();
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  // The item has to be made while the connection is still at hand. Removing the server afterwards
  // leaves an item whose server can't be found in the store, and Fill must then keep the old
  // markup.
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateHostItem(connection, 1000);
  GetConnectionsStorage().RemoveConnection(server_);
  pane_.Fill(item);
  EXPECT_EQ(pane_.GetMarkupText(), before);
}

}  // namespace
