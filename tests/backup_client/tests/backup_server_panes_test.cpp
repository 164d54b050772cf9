// The four panes of a backup server's configuration page in real windows, filled from a model
// of the local backup server that the console reached through the transport library.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "console/backup/client/wire_bytes.h"
#include "console/controller/snapin_item.h"
#include "console/dialogs/server/console_advanced_config_ctrl.h"
#include "console/dialogs/server/event_notification_ctrl.h"
#include "console/dialogs/server/server_authentification_ctrl.h"
#include "console/dialogs/server/server_location_ctrl.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

using pane_testing::TextsOf;

// Matches a whole text only, since a bar must stand on both sides: "Enable" is found in
// "|Disabled|Enable|" but not in "|Enabled|". A text with no bar before it is missed, so the tests
// look for group titles with a plain find.
bool Shows(const MarkupStatic& pane, const std::string& text) {
  return TextsOf(pane).find("|" + text + "|") != std::string::npos;
}

// The tree item of a backup server.
class BackupServerItem : public SnapinItem {
 public:
  // The server may be null; the location test builds such an item to show a pane without a server.
  explicit BackupServerItem(const SharedPtr<BackupServer>& server)
      : SnapinItem(SnapinItem::kBackupServer, {}, {}, {}) {
    SetBackupServer(server);
  }
};

class BackupServerPanes : public backup_transport_testing::BackupTransportTest {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    // A fatal failure inside a helper returns from that helper only; the wrapper makes SetUp stop
    // too, and gtest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(StartServer());
  }
  template <class Pane>
  void Make(Pane& pane) {
    // The pane becomes a child of host_ and is sized to cover its whole 600 by 300 area.
    ASSERT_TRUE(pane.Create(&host_, Pane::kControlId, ui::Point{0, 0}));
    pane.Move(ui::Rect::FromSize(0, 0, 600, 300));
    pane.Show(true);
  }
  // The server's stored mail rule: SMTP host at 4, sender at 264, recipient at 524, port at 784.
  void StoreMailRule(const std::string& host, const std::string& from, const std::string& to,
                     uint32_t port) {
    // The vector starts zeroed, so fields not written below stay 0. The three texts are 260 bytes
    // wide and adjoin: 4 + 260 = 264, 264 + 260 = 524, 524 + 260 = 784, where the port begins.
    std::vector<uint8_t> rule(1581);
    backup_wire::WriteText(rule, 4, 260, host);
    backup_wire::WriteText(rule, 264, 260, from);
    backup_wire::WriteText(rule, 524, 260, to);
    backup_wire::WriteU32(rule, 784, port);
    backup_wire::WriteU32(rule, 1317, 2);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // helper returns. Opening it truncates, so a second call replaces the earlier rule.
    std::ofstream(data_.path() + "/mail-rule.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(rule.data()), static_cast<std::streamsize>(rule.size()));
  }

  // As a fixture member it outlives the panes, which are locals of the test bodies, so a child
  // window goes before its parent.
  controls_testing::HostWindow host_{600, 300};
};

TEST_F(BackupServerPanes, TheLocationLinkIsOfferedOnlyWhileDisconnected) {
  const SharedPtr<BackupServer> server = LoggedIn();
  const SharedPtr<SnapinItem> item(new BackupServerItem(server));
  ServerLocationCtrl pane;
  Make(pane);
  // The state is set on the model directly, so both cases can be shown while the real server keeps
  // running.
  server->SetState(BackupServer::kStateConnected);
  pane.Refresh(item);
  EXPECT_NE(TextsOf(pane).find("BACKUP SERVER LOCATION|"), std::string::npos) << "the group title";
  EXPECT_TRUE(Shows(pane, "127.0.0.1")) << TextsOf(pane);
  EXPECT_TRUE(Shows(pane, std::to_string(port_))) << TextsOf(pane);
  EXPECT_EQ(TextsOf(pane).find("Modify..."), std::string::npos) << TextsOf(pane);
  server->SetState(BackupServer::kStateNotConnected);
  pane.Refresh(item);
  EXPECT_NE(TextsOf(pane).find("Modify..."), std::string::npos) << TextsOf(pane);

  // An item without a backup server shows its own (empty) identity.
  const SharedPtr<SnapinItem> bare(new BackupServerItem({}));
  pane.Refresh(bare);
  EXPECT_FALSE(Shows(pane, "127.0.0.1")) << TextsOf(pane);
}

TEST_F(BackupServerPanes, TheLoginShowsItsNameAndFiveAsterisksWhateverThePassword) {
  const SharedPtr<BackupServer> server = LoggedIn();
  const SharedPtr<SnapinItem> item(new BackupServerItem(server));
  ServerAuthentificationCtrl pane;
  Make(pane);
  // An ordinary, an empty and a 40-character password must all give the same five asterisks, so
  // the pane reveals neither the length nor whether one is set.
  for (const std::string& password : {std::string("Secret1"), std::string(), std::string(40, 'p')}) {
    // The angle brackets check that a name is shown literally and not taken for markup.
    server->SetLastLogin("admin <ops>", password);
    pane.Refresh(item);
    EXPECT_TRUE(Shows(pane, "admin <ops>")) << TextsOf(pane);
    EXPECT_TRUE(Shows(pane, "*****")) << "'" << password << "': " << TextsOf(pane);
    // Searching for an empty string succeeds at position 0, so the check would fail for the empty
    // password.
    if (!password.empty()) { EXPECT_EQ(TextsOf(pane).find(password), std::string::npos); }
  }
}

TEST_F(BackupServerPanes, TheMailRowsComeFromTheServersRuleWhileConnected) {
  StoreMailRule("smtp.example.test", "", "ops@example.test", 2525);
  const SharedPtr<BackupServer> server = LoggedIn();
  const SharedPtr<SnapinItem> item(new BackupServerItem(server));
  EventNotificationCtrl pane;
  Make(pane);
  server->SetState(BackupServer::kStateNotConnected);
  pane.Refresh(item);
  EXPECT_FALSE(Shows(pane, "ops@example.test")) << "before the rule was read";

  // This fetch brings the rule into the model; the pane shows it at the next Refresh in the
  // connected state.
  ASSERT_EQ(BackupFacade::GetMailNotificationRule(server, false, false, Fresh()), 0);
  server->SetState(BackupServer::kStateConnected);
  pane.Refresh(item);
  EXPECT_TRUE(Shows(pane, "ops@example.test")) << TextsOf(pane);
  EXPECT_TRUE(Shows(pane, "smtp.example.test")) << TextsOf(pane);
  EXPECT_TRUE(Shows(pane, "2525")) << TextsOf(pane);
  // The label is part of the search because "||" alone would match an empty value in another row.
  EXPECT_NE(TextsOf(pane).find("|Send from||"), std::string::npos) << "no sender: " << TextsOf(pane);
  EXPECT_NE(TextsOf(pane).find("|Report all Events|Yes|"), std::string::npos) << TextsOf(pane);
  EXPECT_TRUE(ui::testing::SaveScreenshot(pane, server_dialogs_testing::ScreenshotPath("backup_server_pane")));

  // Disconnected, a new rule on the server changes nothing shown; a language change keeps "Yes".
  StoreMailRule("other.example.test", "a@b", "c@d", 25);
  // The fetch succeeds, so the model has been given the new rule; only the state set next keeps
  // Localize from showing it.
  ASSERT_EQ(BackupFacade::GetMailNotificationRule(server, false, false, Fresh()), 0);
  server->SetState(BackupServer::kStateNotConnected);
  pane.Localize();
  EXPECT_TRUE(Shows(pane, "ops@example.test")) << TextsOf(pane);
  EXPECT_FALSE(Shows(pane, "c@d"));
  EXPECT_NE(TextsOf(pane).find("|Report Errors|Yes|"), std::string::npos) << TextsOf(pane);
}

TEST_F(BackupServerPanes, AutoConnectionIsSwitchedOnItsOwnRow) {
  const SharedPtr<BackupServer> server = LoggedIn();
  const SharedPtr<SnapinItem> item(new BackupServerItem(server));
  ConsoleAdvancedConfigCtrl pane;
  Make(pane);
  server->SetAutoconnect(false);
  pane.Refresh(item);
  EXPECT_NE(TextsOf(pane).find("AUTO-CONNECTION|"), std::string::npos) << "the group title";
  EXPECT_TRUE(Shows(pane, "Disabled")) << TextsOf(pane);
  // The row offers the opposite of the current setting, so both texts are checked in each state.
  EXPECT_TRUE(Shows(pane, "Enable")) << TextsOf(pane);
  server->SetAutoconnect(true);
  pane.Refresh(item);
  EXPECT_TRUE(Shows(pane, "Enabled")) << TextsOf(pane);
  EXPECT_TRUE(Shows(pane, "Disable")) << TextsOf(pane);
}

}  // namespace
