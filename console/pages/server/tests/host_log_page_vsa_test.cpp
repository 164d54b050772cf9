// The appliance log page in a real window under the offscreen platform, over the scripted peer
// as an appliance (the service has none): the list, a download shown with its copy's time, the
// size a copy may have to be shown, the remembered selection and the Update task that follows
// the connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapins_storage.h"
#include "console/controller/tests/scripted_appliance_test.h"
#include "console/controller/tests/scripted_server.h"
#include "console/dialogs/downloads/local_log_path.h"
#include "console/model/vsa_server.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_log_page_vsa.h"
#include "console/pages/server/tests/log_list_body.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/os/file_system.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using storage_service::control::ControlReply;

// Adds the appliance log page to the scripted appliance of the base class. Tests call ListLogs()
// to fill the model through the controller and then ShowServer() to have the page read it.
class HostLogPageVSATest : public ScriptedApplianceTest {
 protected:
  void SetUp() override {
    ScriptedApplianceTest::SetUp();
    // An ASSERT that failed in the base SetUp() ends only that function, so the page must not be
    // created over an appliance that is not there.
    if (HasFatalFailure()) return;
    SetFrontController(&controller_);
    ASSERT_TRUE(page_.Create(&window_));
    page_.Move(ui::Rect{0, 0, 780, 420});
    page_.Show(true);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    ScriptedApplianceTest::TearDown();
  }
  // Scripts the list and has the controller fetch it, so the names reach the model by the same way
  // as in the console. The page itself is not touched.
  void ListLogs(const std::vector<std::pair<int, std::string>>& logs) {
    ControlReply list;
    list.xmlBody = LogListBody(logs);
    peer_->Reply(Match::kExact, "vsa -cmd:loglist", list);
    ASSERT_TRUE(controller_.RefreshApplianceLogs(host_));
  }
  // Makes a new item on each call, so each call gives the page a different item object for the
  // same connection.
  void ShowServer() { page_.SetItem(GetSnapinsStorage().CreateHostItem(connection_, 1000), {}, false); }
  std::vector<std::string> SelectorTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < page_.selector().GetCount(); ++i) texts.push_back(page_.selector().GetLBText(i));
    return texts;
  }
  // The task has no query of its own here: it is taken as shown while the header's markup has no
  // "Collapsed" in it. Any other collapsed part of the header would make this false too.
  bool UpdateTaskShown() const { return page_.header().GetMarkupText().find("Collapsed") == std::string::npos; }

  controls_testing::HostWindow window_{800, 440};
  HostLogPageVSA page_;
};

TEST_F(HostLogPageVSATest, AnUpdateDownloadsTheChosenLogWholeAndShowsItWithItsCopysTime) {
  // The current log, index 0, is put second on purpose: the selector has to keep the order of the
  // list and still choose position 1.
  ListLogs({{1, "messages.1"}, {0, "messages"}, {2, "messages.2"}});
  ShowServer();
  EXPECT_FALSE(page_.IsPageHidden());
  EXPECT_EQ(SelectorTexts(), (std::vector<std::string>{"messages.1", "messages", "messages.2"}));
  EXPECT_EQ(page_.selector().GetCurSel(), 1) << "the current log";
  EXPECT_EQ(page_.viewer().GetText(),
            "Log File has not been downloaded yet, refresh Log File pressing \"Refresh\"");
  EXPECT_EQ(page_.header().title(), "Last update:  ") << "nothing shown: the title ends after the two blanks";
  EXPECT_TRUE(UpdateTaskShown());
  EXPECT_EQ(pane_testing::TextsOf(page_.fileLabel()), "Log File:|");

  ControlReply file = ControlReply::Ok();
  // "<eth0>" checks that text in angle brackets reaches the viewer and the clipboard unchanged.
  // Both size fields are taken from the content, so the reply holds the log whole.
  const std::string content = "appliance up\nnetwork <eth0> ready\n";
  file.Field("LogFilename", "messages").Field("LogSize", std::to_string(content.size()))
      .Field("Length", std::to_string(content.size()));
  file.payload = content;
  peer_->Reply(Match::kPrefix, "vsa -cmd:logfile", file);
  page_.RunTask(HostLogPageVSA::kUpdateTask);
  // The request carries the file name and nothing else, neither an offset nor a length.
  EXPECT_EQ(peer_->Lines().back(), R"(vsa -cmd:logfile -file:"messages")");
  EXPECT_EQ(page_.viewer().GetText(), content);
  const std::string title = page_.header().title();
  // rfind() from position 0 only tests the beginning. The time itself changes from run to run, so
  // only its presence is checked.
  EXPECT_EQ(title.rfind("Last update:  ", 0), 0u) << title;
  EXPECT_GT(title.size(), std::string("Last update:  ").size()) << "the copy's time follows";
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  ASSERT_TRUE(page_.viewer().CopyToClipboard()) << "a log read whole is copied from its rows";
  EXPECT_EQ(ui::GetClipboardText(), content);
  EXPECT_TRUE(ui::testing::SaveScreenshot(page_, ui::testing::ScreenshotPath("server_pages", "appliance_log")));

  // A refused download shows the server's error and leaves the viewer as it was.
  peer_->Reply(Match::kPrefix, "vsa -cmd:logfile", RefusedReply("no such log"));
  page_.RunTask(HostLogPageVSA::kUpdateTask);
  // Exactly one dialog in total, since the successful update above showed none.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(page_.viewer().GetText(), content);
}

// Writes the local copy straight to disk, so no download takes part: ShowServer() alone has to
// find the copy and decide by its size.
TEST_F(HostLogPageVSATest, ACopyOfTenMebibytesIsRefusedWithAWarningAndOneByteLessIsShown) {
  ListLogs({{0, "big.log"}});
  const auto path = GetLocalLogPath("big.log", host_, true);
  ASSERT_TRUE(path.has_value());
  struct Case {
    std::uint64_t size;
    bool refused;
  };
  // The limit itself is already refused; the largest size shown is one byte below it. The second
  // round overwrites the same file, so the page also has to recover from the warning.
  for (const Case c : {Case{HostLogPageVSA::kMaxShownSize, true}, Case{HostLogPageVSA::kMaxShownSize - 1, false}}) {
    std::string content(static_cast<std::size_t>(c.size), 'x');
    // A newline at 99, 199 and so on makes rows of 99 letters, each taking 100 bytes.
    for (std::size_t i = 99; i < content.size(); i += 100) content[i] = '\n';
    // Everything up to and including the last slash is the folder, which has to exist before the
    // file can be written.
    ASSERT_EQ(os::MakeFolders(path->substr(0, path->find_last_of('/') + 1)), os::kErrorSuccess);
    ASSERT_EQ(os::ReplaceFileContent(*path, content), os::kErrorSuccess);
    const std::size_t warnings = script_.task_dialogs_shown().size();
    ShowServer();
    if (c.refused) {
      ASSERT_EQ(script_.task_dialogs_shown().size(), warnings + 1) << c.size;
      const std::string message = script_.task_dialogs_shown().back().content;
      EXPECT_NE(message.find("big.log"), std::string::npos) << message;
      EXPECT_EQ(page_.viewer().GetText(), message) << "the warning stands in the viewer";
    } else {
      EXPECT_EQ(script_.task_dialogs_shown().size(), warnings) << c.size;
      // With ten mebibytes as the limit the size is 10485759: 104857 full rows and a last one of
      // 59 letters, 104858 in all.
      EXPECT_EQ(page_.viewer().GetRowCount(), static_cast<int>(c.size / 100) + 1);
      EXPECT_EQ(page_.viewer().GetRowText(1), std::string(99, 'x'));
    }
  }
}

TEST_F(HostLogPageVSATest, TheSelectionSurvivesLeavingThePageAndTheTaskFollowsTheConnection) {
  ListLogs({{0, "messages"}, {1, "messages.1"}, {2, "messages.2"}});
  ShowServer();
  page_.selector().SetCurSel(1);
  // Leaving the page keeps the position here, whereas the server log page forgets it at this
  // point.
  page_.OnPageDeactivate();
  ShowServer();
  EXPECT_EQ(page_.selector().GetCurSel(), 1);

  // Another server that lists the same names still refills the selector.
  connection_->GetVSAServer()->GetLogs().Clear();
  ShowServer();
  EXPECT_EQ(page_.selector().GetCount(), 0);
  EXPECT_FALSE(page_.selector().IsEnabled());

  connection_->SetState(Connection::kNotConnected);
  // The page is given its item again so that the header is built for the new state.
  ShowServer();
  EXPECT_FALSE(page_.IsPageHidden()) << "a disconnected appliance keeps this page";
  EXPECT_FALSE(UpdateTaskShown());
  connection_->SetState(Connection::kConnected);
  // After the reconnect a plain refresh is enough to bring the task back; no new item is needed.
  page_.UpdateItem({});
  EXPECT_TRUE(UpdateTaskShown());
}

}  // namespace
