// The backup server's general page in a real window under the offscreen platform: its rows and
// links without and with a connection, the version texts, the title, links added once however
// often the item is shown, each link's backup action, and a language switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/storage_server_general_page.h"
#include "console/pages/server/tests/backup_pages_test_support.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using backup_pages_testing::ModelServer;
using backup_pages_testing::RecordedOperations;
using pane_testing::TextsOf;

// Shows servers of the model on the general page and reads back its property rows, title and task
// links. The connection state decides which rows and links appear, and the page takes it up when
// an item is shown or updated. A clicked link goes through the console's backup actions to the
// recorder, whose list of calls is then compared. Several tests show more than one state or server
// on the same page, so leftovers from the earlier one would be noticed.
class BackupPagesGeneral : public backup_pages_testing::BackupPageTest<StorageServerGeneralPage> {
 protected:
  BackupPagesGeneral() : BackupPageTest({860, 600}) {}

  // Gives the page a new item for the server and works off the waiting messages, so the rows and
  // links are settled before they are read.
  void Show(const ModelServer& server) {
    page_.SetItem(GetSnapinsStorage().CreateBackupServerItem(server.get()), {}, false);
    ui::ProcessPendingMessages();
  }
  // Asks for all five tasks every time and gets back those whose links are shown, in this order,
  // so an expected list also proves the others absent.
  std::vector<std::string> Links() {
    return backup_pages_testing::LinksShown(page_.tasks(), {StorageServerGeneralPage::kConnectTask,
                                                            StorageServerGeneralPage::kDisconnectTask,
                                                            StorageServerGeneralPage::kConfigurePoolTask,
                                                            StorageServerGeneralPage::kBackupWizardTask,
                                                            StorageServerGeneralPage::kRestoreWizardTask});
  }
  void ClickLink(unsigned task) { backup_pages_testing::ClickLink(page_.tasks(), task); }
};

TEST_F(BackupPagesGeneral, NotConnectedShowsWhereTheServerIsAndOnlyConnect) {
  ModelServer server(HostID("", "127.0.0.61", "2525"));
  // Three different items for one server: if each showing added its links again, the count below
  // would be 15 and not 5.
  for (int shown = 0; shown < 3; ++shown) Show(server);
  EXPECT_EQ(TextsOf(page_.properties()), "Address|127.0.0.61|Port|2525|Console Version|2.3.1.2479|");
  EXPECT_EQ(page_.header().title(), "Backup Server(127.0.0.61)");
  // Counts the actions the pane holds, shown or not; the next check finds only one of them
  // visible.
  EXPECT_EQ(page_.tasks().GetActionsCount(), 5) << "re-showing never adds links";
  EXPECT_EQ(Links(), std::vector<std::string>{"33434"});
  // The height for a single link; with the four links of a connected server the pane is 260 high.
  EXPECT_EQ(page_.tasks().GetClientSize(), (ui::Size{350, 135}));
  EXPECT_EQ(page_.GetPageId(), 1249);
  EXPECT_EQ(page_.GetPageTitle(), "General");
  EXPECT_EQ(page_.picture().GetRect().left, 465);
  ClickLink(StorageServerGeneralPage::kConnectTask);
  EXPECT_EQ(operations_->calls, std::vector<std::string>{"Login( 127.0.0.61 : 2525)"});
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("backup", "backup_server_general_offline")));
}

TEST_F(BackupPagesGeneral, ConnectedShowsTheVersionsAndFourLinksThatRunTheirActions) {
  ModelServer server(HostID("vault", "127.0.0.62", "2525"));
  server.Connect(backup_pages_testing::VersionRecord(3, 1, 0, 123));
  Show(server);
  // Address and port are missing here, they belong to the unconnected state. The server's version
  // comes from the record above: 3, 1, 0 and build 123 read as 3.1.0.123.
  EXPECT_EQ(TextsOf(page_.properties()),
            "Console Version|2.3.1.2479|Backup Server Version|3.1.0.123|Common Version|2.3.1.2227|");
  EXPECT_EQ(page_.header().title(), "Backup Server(" + server.get()->GetHostID().GetHostName() + ")");
  EXPECT_EQ(Links(), (std::vector<std::string>{"33401", "33422", "33697", "33425"}));
  EXPECT_EQ(page_.tasks().GetClientSize(), (ui::Size{350, 260}));
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("backup", "backup_server_general")));
  const std::string self = server.get()->GetHostID().GetValueText();
  // Disconnect can be clicked first because the recorder only notes the call. The model stays
  // connected, so the other three links are still there to click.
  for (unsigned task : {StorageServerGeneralPage::kDisconnectTask, StorageServerGeneralPage::kConfigurePoolTask,
                        StorageServerGeneralPage::kBackupWizardTask, StorageServerGeneralPage::kRestoreWizardTask})
    ClickLink(task);
  // Without a storage pool the pool's configuration does nothing.
  EXPECT_EQ(operations_->calls,
            (std::vector<std::string>{"Disconnect(" + self + ")", "Backup(" + self + ")", "Restore(" + self + ")"}));
  // The next refresh follows the server's state: Connect alone again.
  server.get()->SetState(BackupServer::kStateNotConnected);
  // Needed after the state change: the page rebuilds its links and rows from the server when it is
  // updated.
  page_.UpdateItem({});
  ui::ProcessPendingMessages();
  EXPECT_EQ(Links(), std::vector<std::string>{"33434"});
  // Address and port return and both versions that came with the connection are gone, so nothing
  // is left of the connected rows.
  EXPECT_EQ(TextsOf(page_.properties()), "Address|127.0.0.62|Port|2525|Console Version|2.3.1.2479|");
}

TEST_F(BackupPagesGeneral, AServerGoneFromTheModelLeavesNoRowsAndAConnectForNoServer) {
  // Declared outside the block so that it outlives the server. When the block ends, the holder
  // takes the server out of the storage while the item remains.
  SharedPtr<SnapinItem> item;
  {
    ModelServer server(HostID("", "127.0.0.63", "2525"));
    server.Connect(backup_pages_testing::VersionRecord(3, 1, 0, 123));
    item = GetSnapinsStorage().CreateBackupServerItem(server.get());
  }
  page_.SetItem(item, {}, false);
  ui::ProcessPendingMessages();
  // Without a server even the console's own version row is left out, though the server had been
  // connected when the item was made.
  EXPECT_EQ(TextsOf(page_.properties()), "");
  EXPECT_EQ(Links(), std::vector<std::string>{"33434"});
  ClickLink(StorageServerGeneralPage::kConnectTask);
  // The recorder writes "-" for an empty pointer, so the link still runs its action, only without
  // a server.
  EXPECT_EQ(operations_->calls, std::vector<std::string>{"Login(-)"});
}

TEST_F(BackupPagesGeneral, AHostileNameIsShownAsTextAndALanguageSwitchRetranslates) {
  // The tag in the name is that of the disconnect link, which this unconnected server must not
  // show. The "&amp;" at the end is text that already looks escaped.
  ModelServer server(HostID("<Hyperlink Tag='33401'>x</Hyperlink>&amp;", "127.0.0.64", "2525"));
  Show(server);
  EXPECT_EQ(page_.header().GetMarkupText().find("<Hyperlink Tag='33401'>"), std::string::npos);
  // Connect alone: the name has added no link to the task pane.
  EXPECT_EQ(Links(), std::vector<std::string>{"33434"});
  // A name longer than any phrase the translation fills is still shown whole.
  ModelServer huge(HostID(std::string(1500, 'n'), "127.0.0.65", "2525"));
  Show(huge);
  EXPECT_EQ(page_.header().title(), "Backup Server(" + huge.get()->GetHostID().GetHostName() + ")");
  os::testing::TempFolder languages;
  ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages.path(), "de-de", "Deutsch", "DE-"));
  // Kept so that the shared language can be set back to English below.
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();
  ASSERT_TRUE(UseLocalizationsFolder(languages.path() + "/").SetLanguage("de-de"));
  page_.Localize();
  ui::ProcessPendingMessages();
  // Rows, title and links are copied while German is active; the comparisons wait until English
  // has been restored.
  const std::string rows = TextsOf(page_.properties());
  const std::string title = page_.GetPageTitle();
  const std::string links = TextsOf(page_.tasks());
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  EXPECT_EQ(title, "DE-General");
  // Only the captions carry the marker. The address, port and version are data and stay as they
  // were.
  EXPECT_EQ(rows, "DE-Address|127.0.0.65|DE-Port|2525|DE-Console Version|2.3.1.2479|");
  EXPECT_NE(links.find("DE-Connect"), std::string::npos) << links;
  page_.Localize();
}

}  // namespace
