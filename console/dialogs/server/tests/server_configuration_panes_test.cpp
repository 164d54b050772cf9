// The four panes of a storage server's configuration page in a real window: how the console
// reaches and logs in to the server, the server's own management interface as the storage
// service reports it, the pop-up settings and the advanced options.
#include <gtest/gtest.h>

#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/dialogs/server/client_authentication_ctrl.h"
#include "console/dialogs/server/server_advanced_config_ctrl.h"
#include "console/dialogs/server/server_event_popup_config.h"
#include "console/dialogs/server/server_management_interface_ctrl.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/model/advanced_server_options.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_notification.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using pane_testing::TextsOf;

bool Shows(const MarkupStatic& pane, const std::string& text) {
  return TextsOf(pane).find("|" + text + "|") != std::string::npos;
}

class ServerOptionsPanesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void TearDown() override {
    for (const HostID& host : added_) GetConnectionsStorage().RemoveConnection(host);
  }
  // A server in the store with `authentication`, and its tree item.
  SharedPtr<SnapinItem> ItemOf(const HostID& host, const SharedPtr<ServerAuthentication>& authentication) {
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(host, authentication, "root", {}, false));
    added_.push_back(host);
    return GetSnapinsStorage().CreateHostItem(GetConnectionsStorage().FindConnection(host), SnapinItem::kServerGroup);
  }
  template <class Pane>
  void Make(Pane& pane) {
    ASSERT_TRUE(pane.Create(&host_, Pane::kControlId, ui::Point{0, 0}));
    pane.Move(ui::Rect::FromSize(0, 0, 600, 420));
    pane.Show(true);
  }

  controls_testing::HostWindow host_{600, 420};
  std::vector<HostID> added_;
};

SharedPtr<ServerAuthentication> Login(int type, const std::string& local, const std::string& peer) {
  SharedPtr<ServerAuthentication> login(new ServerAuthentication());
  login->Set(type, false, false, local, "local-secret-1", peer, "peer-secret-12");
  return login;
}

TEST_F(ServerOptionsPanesTest, TheClientPaneShowsHowTheConsoleLogsIn) {
  struct Case {
    const char* name;
    HostID host;
    int type;
    std::string hostText;
    const char* kind;
    bool serverName;
    bool clientName;
  };
  const Case cases[] = {
      {"a name only", HostID("NODE-A", "", "3261"), 0, "NODE-A", "Anonymous", false, false},
      {"an address only", HostID("", "127.0.0.7", "3262"), 1, "127.0.0.7", "Basic", false, false},
      {"a name and its address", HostID("NODE-B", "127.0.0.8", "3261"), 2, "NODE-B( 127.0.0.8 )", "CHAP", true, false},
      {"mutual CHAP", HostID("", "127.0.0.9", "3261"), 3, "127.0.0.9", "Mutual CHAP", true, true},
  };
  for (const Case& c : cases) {
    ClientAuthenticationCtrl pane;
    Make(pane);
    pane.Refresh(ItemOf(c.host, Login(c.type, "console <&> one", "server-side")));
    EXPECT_TRUE(Shows(pane, c.hostText)) << c.name << ": " << TextsOf(pane);
    EXPECT_TRUE(Shows(pane, c.host.GetPort().GetValueText())) << c.name;
    EXPECT_TRUE(Shows(pane, c.kind)) << c.name;
    EXPECT_EQ(Shows(pane, "CHAP Server Name"), c.serverName) << c.name;
    // Markup characters show as typed; the properties pane writes a plain value's "&" as "and".
    EXPECT_EQ(Shows(pane, "console <and> one"), c.serverName) << c.name << ": " << TextsOf(pane);
    EXPECT_EQ(Shows(pane, "CHAP Client Name"), c.clientName) << c.name;
    EXPECT_EQ(Shows(pane, "server-side"), c.clientName) << c.name;
    EXPECT_EQ(TextsOf(pane).find("secret"), std::string::npos) << c.name << ": no secret is shown";
    if (c.type == 3) {
      EXPECT_TRUE(ui::testing::SaveScreenshot(pane, server_dialogs_testing::ScreenshotPath("server_pane_authentication")));
    }
  }
}

TEST_F(ServerOptionsPanesTest, TheClientPaneOffersItsLinksOnlyWhileDisconnectedAndSwapsAutoConnection) {
  const HostID host("", "127.0.0.10", "3261");
  const SharedPtr<SnapinItem> item = ItemOf(host, Login(1, "", ""));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host);
  ClientAuthenticationCtrl pane;
  Make(pane);
  pane.Refresh(item);
  EXPECT_NE(TextsOf(pane).find("Modify..."), std::string::npos) << TextsOf(pane);
  EXPECT_TRUE(Shows(pane, "Disabled"));
  EXPECT_TRUE(Shows(pane, "Enable"));

  GetConnectionsStorage().SetConnectionState(host, Connection::kConnected, "", "");
  connection->SetAutoconnect(true);
  pane.Refresh(item);
  EXPECT_EQ(TextsOf(pane).find("Modify..."), std::string::npos) << TextsOf(pane);
  EXPECT_TRUE(Shows(pane, "Enabled"));
  EXPECT_TRUE(Shows(pane, "Disable"));

  GetConnectionsStorage().SetConnectionState(host, Connection::kNotConnected, "", "");
  pane.Localize();
  EXPECT_NE(TextsOf(pane).find("Modify..."), std::string::npos) << "a language change fills the pane again";
}

TEST_F(ServerOptionsPanesTest, ThePopUpPaneShowsNoWhilePopUpsAreOff) {
  const HostID host("", "127.0.0.11", "3261");
  const SharedPtr<SnapinItem> item = ItemOf(host, Login(1, "", ""));
  OptionsNotification& notification = GetConfigurationManager().GetNotificationOptions();
  const struct {
    int show, info, warning, error;
    const char* texts;
  } cases[] = {
      {1, 1, 0, 1,
       "POPUP NOTIFICATION|Show Popup Notifications|Yes|EVENT TYPE|Show Info|Yes|Show Warnings|No|Show Errors|Yes|"},
      {0, 1, 1, 1,
       "POPUP NOTIFICATION|Show Popup Notifications|No|EVENT TYPE|Show Info|No|Show Warnings|No|Show Errors|No|"},
  };
  for (const auto& c : cases) {
    notification.SetPopupSettings("127.0.0.11", c.show, 1, c.info, c.warning, c.error);
    ServerEventPopUpConfig pane;
    Make(pane);
    pane.Refresh(item);
    EXPECT_EQ(TextsOf(pane), c.texts) << c.show;
  }
}

TEST_F(ServerOptionsPanesTest, TheAdvancedPaneShowsTheOptionsInTheirUnits) {
  const HostID host("", "127.0.0.12", "3261");
  const SharedPtr<SnapinItem> item = ItemOf(host, Login(1, "", ""));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host);
  AdvancedServerOptions& options = *connection->GetAdvancedServerOptions();
  ServerAdvancedConfigCtrl pane;
  Make(pane);

  options.SetLogRotatePeriod(7199);
  options.SetFSMEnabled(false);
  options.SetDefaultStoragePoolPath("C:\\pools\\<one> & two");
  GetConnectionsStorage().SetConnectionState(host, Connection::kConnected, "", "");
  options.SetPerformanceMonitorEnabled("Yes");
  pane.Refresh(item);
  const std::string off = TextsOf(pane);
  EXPECT_NE(off.find("Log Rotate Period|1|"), std::string::npos) << off;
  EXPECT_NE(off.find("Performance Monitor Enabled|Yes|"), std::string::npos) << off;
  EXPECT_NE(off.find("Free Space Monitor Enabled|No|"), std::string::npos) << off;
  EXPECT_EQ(off.find("Generate Event"), std::string::npos) << "no threshold while the monitor is off";
  EXPECT_NE(off.find("Path|C:\\pools\\<one> and two|"), std::string::npos) << off;

  options.SetFSMEnabled(true);
  options.SetFSMThresholdPercent(10);
  options.SetPerformanceMonitorEnabled("no");
  pane.Refresh(item);
  const std::string on = TextsOf(pane);
  EXPECT_NE(on.find("|10 %|"), std::string::npos) << on;
  EXPECT_NE(on.find("Performance Monitor Enabled|N/A|"), std::string::npos) << on;

  // While disconnected the monitor row keeps what it showed.
  GetConnectionsStorage().SetConnectionState(host, Connection::kNotConnected, "", "");
  options.SetPerformanceMonitorEnabled("yes");
  pane.Refresh(item);
  EXPECT_NE(TextsOf(pane).find("Performance Monitor Enabled|N/A|"), std::string::npos);
}

TEST(ServerOptionsManagementPaneTest, ShowsTheInterfaceAndLoginTheServiceReports) {
  SetUpConsoleForTests();
  ServiceBehindPeer service;
  HostID host;
  SharedPtr<Connection> connection;
  ASSERT_TRUE(service.LogIn(host, connection));
  ConsoleFrontController controller;
  ASSERT_TRUE(controller.RefreshControlInterface(host));
  ASSERT_TRUE(controller.RefreshControlAuthentication(host));
  controls_testing::HostWindow window{600, 300};
  ServerManagementInterfaceCtrl pane;
  ASSERT_TRUE(pane.Create(&window, ServerManagementInterfaceCtrl::kControlId, ui::Point{0, 0}));
  pane.Move(ui::Rect::FromSize(0, 0, 600, 300));
  pane.Refresh(GetSnapinsStorage().CreateHostItem(connection, SnapinItem::kServerGroup));
  const std::string texts = TextsOf(pane);
  EXPECT_NE(texts.find("IP Address|127.0.0.1|Port|3261|"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Authentication Type|Basic|User Name|root|"), std::string::npos) << texts;
  EXPECT_EQ(texts.find("CHAP Server Name"), std::string::npos) << texts;
  EXPECT_EQ(texts.find(service.peer->password()), std::string::npos) << "no password is shown";
  EXPECT_EQ(pane_testing::CountTyped(pane.GetMarkupElement(), "Hyperlink"), 2);
  GetConnectionsStorage().RemoveConnection(host);
  LumivaneFacade::Shutdown();
  DestroyNotificationManager();
}

}  // namespace
