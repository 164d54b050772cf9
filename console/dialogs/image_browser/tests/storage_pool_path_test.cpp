// The after-login check of a server's default storage pool path against the storage service's
// handlers behind the scripted peer (the listing and the suggestion scripted), with the real
// three-button question and the real image browser answered by the test; and against a whole
// node, whose browser suggests its image folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/controller/tests/view_recorder.h"
#include "console/controller/wait_dialogs/testing/wait_dialogs_run.h"
#include "console/dialogs/image_browser/file_browser_list_record.h"
#include "console/dialogs/image_browser/file_list_ctrl.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "console/dialogs/image_browser/server_image_browser.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

// A prefix without the path, so that one scripted reply serves whatever path is asked about; a
// test that cares about the path appends it in quotes.
constexpr const char* kListing = "control FileBrowser -ListDir:";
constexpr const char* kDetection = "control FileBrowser -DetectDefaultStoragePoolPath";
constexpr const char* kSetPath = "set DefaultStoragePoolPath";

ControlReply ListingReply(const std::string& value) {
  return ControlReply::Ok().Field("ListDir", value);
}
ControlReply SuggestionReply(const std::string& path) {
  return ControlReply::Ok().Field("PathForDefaultStoragePool", path);
}

// Calls the controller directly, with the server's replies scripted at the peer and the user's
// answers queued in script_. Both must be in place before the check starts, since it runs its
// questions and browser modally and returns when they are done.
class StoragePoolPathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    // The check does nothing for a server that is not connected, so the state is set explicitly
    // after the login.
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    controller_.SetMainFrame(&views_);
    controller_.SetServerImageBrowser(&browser_);
    // The image browser's listings: the computer with its disk F and F's folder Pool.
    peer().Reply(Match::kPrefix, "control Vorlanset -ImageDirs:",
                 ControlReply::Ok().Field("ImageDirs", "Total 1").LinesField("ImageDir", "My Computer\rrights\r*\r0 0\r1 1 1 1 1\rAll"));
    peer().Reply(Match::kExact, "control Vorlanset -ListDir:\"My Computer\\\"",
                 ControlReply::Ok().Field("ListDir", "").LinesField("Disk", "F\r100m\r50m"));
    peer().Reply(Match::kExact, "control Vorlanset -ListDir:\"My Computer\\F\\\"",
                 ControlReply::Ok().Field("ListDir", "").LinesField("Dir", "Pool\r"));
    // The prefix stops before the closing quote, so it matches the folder with or without its
    // final backslash.
    peer().Reply(Match::kPrefix, "control Vorlanset -ListDir:\"My Computer\\F\\Pool", ControlReply::Ok().Field("ListDir", ""));
  }
  void TearDown() override {
    // views_ is declared after controller_ and so destroyed before it; clearing the frame here
    // keeps the controller from holding a pointer to a destroyed view.
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  test_support::ScriptedControlPeer& peer() { return *service_.peer; }
  // Changes the console's copy of the option only; nothing is sent to the server, so SetLines
  // stays as it was.
  void SetOption(const std::string& path) {
    connection_->GetAdvancedServerOptions()->SetDefaultStoragePoolPath(path);
  }
  std::string Option() const {
    return connection_->GetAdvancedServerOptions()->GetDefaultStoragePoolPath();
  }
  // The question's texts, one per question shown.
  std::vector<std::string> Questions() const {
    std::vector<std::string> texts;
    for (const ui::TaskDialogContents& shown : script_.task_dialogs_shown()) {
      texts.push_back(shown.main_instruction + shown.content);
    }
    return texts;
  }
  // The image browser closed with OK on the folder `folder` of disk F, or cancelled for an empty
  // one.
  void AnswerBrowser(const std::string& folder) {
    // The folder is captured by value, because the answer runs later, when the browser opens and
    // AnswerBrowser has long returned.
    script_.AnswerDialog([folder](ui::Dialog& dialog) {
      if (folder.empty()) {
        dialog.EndDialog(ui::id::kCancel);
        return;
      }
      auto& browser = static_cast<COpenImageDialog&>(dialog);
      ASSERT_NE(browser.current_folder().Get(), nullptr);
      EXPECT_EQ(browser.current_folder()->path, "My Computer\\F\\") << "the computer's first disk is open";
      for (int row = 0; row < browser.list()->GetRowCount(); ++row) {
        const FileBrowserListRecord* record = browser.list()->RecordAt(row);
        // Selects the row without opening it: Open then returns the selected folder below the open
        // disk, for Pool "My Computer\F\Pool\".
        if (record != nullptr && record->GetName() == folder) browser.list()->SelectRow(row);
      }
      ui::testing::SaveScreenshot(dialog,
                                  ui::testing::ScreenshotPath("dialogs", "open_image_dialog"));
      browser.OnOpen();
    });
  }
  // Collects the set commands since the peer started, not since the last call. Tests that run
  // several cases therefore compare with a count taken before.
  std::vector<std::string> SetLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : service_.peer->Lines()) {
      if (line.rfind(kSetPath, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ServerImageBrowser browser_;
  ViewRecorder views_;
  ui::testing::ModalScript script_;
  WaitDialogsRun waits_;
};

TEST_F(StoragePoolPathTest, AListedPathIsKeptWithoutAQuestion) {
  peer().Reply(Match::kPrefix, kListing, ListingReply("<ListDir/>"));
  SetOption("D:\\Pool");
  controller_.CheckDefaultStoragePoolPath(connection_);
  // The option "D:\Pool" is asked for as "D:\Pool\"; the stored option keeps its form without the
  // backslash, as the last check shows.
  EXPECT_EQ(peer().CountLines(std::string(kListing).append("\"D:\\Pool\\\"")), 1u)
      << "a final backslash is appended";
  EXPECT_EQ(peer().CountLines(kDetection), 0u);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(Option(), "D:\\Pool");
}

// A configured path whose listing fails and an empty one both lead to the server's suggestion. A
// drive path is rewritten for the browser: "D:\Storage" becomes "My Computer\D\Storage", and a
// colon inside a name is dropped, so "C:\a:b" becomes "My Computer\C\ab". The path offered is also
// the one sent.
TEST_F(StoragePoolPathTest, TheSuggestionIsOfferedInTheBrowsersForm) {
  struct Case {
    const char* configured;  // the option before the check
    const char* listing;     // the listing's value, when there is one to ask
    const char* suggestion;  // the server's suggestion
    const char* offered;     // the path the question names
  } cases[] = {
      {"D:\\Gone", "Failed: no such folder", "D:\\Storage", "My Computer\\D\\Storage"},
      {"", nullptr, "My Computer\\E\\Images", "My Computer\\E\\Images"},
      {"", nullptr, "C:\\a:b", "My Computer\\C\\ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggestion);
    // An empty option is not listed at all, so those cases script no listing reply.
    if (c.listing != nullptr) peer().Reply(Match::kPrefix, kListing, ListingReply(c.listing));
    peer().Reply(Match::kPrefix, kDetection, SuggestionReply(c.suggestion));
    peer().Reply(Match::kPrefix, kSetPath, ControlReply::Ok());
    SetOption(c.configured);
    const std::size_t questions = script_.task_dialogs_shown().size();
    const std::size_t sets = SetLines().size();
    // Button 30 accepts the offered path, so one question must be followed by exactly one set
    // command.
    script_.AnswerTaskDialog(Press(30));
    controller_.CheckDefaultStoragePoolPath(connection_);
    ASSERT_EQ(script_.task_dialogs_shown().size(), questions + 1);
    const std::string question = Questions().back();
    EXPECT_NE(
        question.find(std::string("default location of the storage pool to ").append(c.offered)),
        std::string::npos)
        << question;
    ASSERT_EQ(SetLines().size(), sets + 1);
    EXPECT_NE(SetLines().back().find(c.offered), std::string::npos) << SetLines().back();
  }
}

TEST_F(StoragePoolPathTest, AServerThatCannotSuggestGetsDriveCInTheConsoleOnly) {
  peer().Reply(Match::kPrefix, kDetection, ControlReply::Failure(201, "Failed"));
  SetOption("");
  controller_.CheckDefaultStoragePoolPath(connection_);
  // The fallback is the drive's root in the browser's form, stored in the console's copy of the
  // options without a question.
  EXPECT_EQ(Option(), "My Computer\\C");
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_TRUE(SetLines().empty()) << "nothing is sent";
}

TEST_F(StoragePoolPathTest, OnlyAPathChosenInTheBrowserEndsTheQuestions) {
  peer().Reply(Match::kPrefix, kSetPath, ControlReply::Ok());
  // Without a path: "Yes" opens the browser, which is cancelled; asked again, the browser gives
  // a path, which is set.
  script_.AnswerTaskDialog(Press(30));
  AnswerBrowser("");
  script_.AnswerTaskDialog(Press(30));
  AnswerBrowser("Pool");
  // Runs question, cancelled browser, question, browser with Pool, set. Cancelling the browser
  // leads back to the question, which gives two questions, two browsers and one set command.
  controller_.ConfigureDefaultStoragePoolPath(connection_, "");
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_NE(Questions()[0].find("Would you like to configure it?"), std::string::npos)
      << Questions()[0];
  EXPECT_EQ(script_.dialogs_shown(),
            (std::vector<int>{COpenImageDialog::kTemplateId, COpenImageDialog::kTemplateId}));
  ASSERT_EQ(SetLines().size(), 1u);
  // The path goes out with the final backslash that the browser returns for a folder.
  EXPECT_NE(SetLines()[0].find("My Computer\\F\\Pool\\\""), std::string::npos) << SetLines()[0];

  // With a path: "Choose path..." opens the browser; the question closed otherwise ends it all.
  script_.AnswerTaskDialog(Press(31));
  AnswerBrowser("");
  // Ends the question as its close box would, by closing it from the callback with kCancel and not
  // by pressing one of its buttons.
  ui::testing::TaskDialogAnswer closeBox;
  closeBox.before = [](ui::TaskDialog& dialog) { dialog.Close(ui::id::kCancel); };
  script_.AnswerTaskDialog(closeBox);
  controller_.ConfigureDefaultStoragePoolPath(connection_, "My Computer\\G");
  // Two questions came from the first call and two from this one. The set count stays at 1, as
  // neither the cancelled browser nor the closed question sets a path.
  EXPECT_EQ(Questions().size(), 4u);
  EXPECT_EQ(SetLines().size(), 1u);
  // Every queued answer was used, so no expected question or browser was skipped.
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(StoragePoolPathTest, DisconnectLogsOffTheServer) {
  // The button numbers shift with the path. Without one, 30 opens the browser and 31 disconnects;
  // with one, 30 accepts it, 31 chooses another and 32 disconnects.
  struct Case {
    const char* path;
    int disconnectButton;
  } cases[] = {{"", 31}, {"My Computer\\D", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The first case has logged the server off, so the second must log in again; otherwise there
    // would be no session left to end.
    if (connection_->GetState() != Connection::kConnected) {
      CLVResponse response;
      ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer().password()), 0);
      GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    }
    const std::size_t logoffs = peer().CountLines("logoff");
    script_.AnswerTaskDialog(Press(c.disconnectButton));
    controller_.ConfigureDefaultStoragePoolPath(connection_, c.path);
    EXPECT_EQ(peer().CountLines("logoff"), logoffs + 1);
    EXPECT_EQ(connection_->GetState(), Connection::kNotConnected);
    EXPECT_TRUE(SetLines().empty());
  }
}

TEST_F(StoragePoolPathTest, ALostServerIsReportedOnceAndNotAsked) {
  // The peer closes the connection when the first detection command arrives, so the loss happens
  // in the middle of the check and not before it.
  peer().CloseAt(Match::kPrefix, kDetection, 1);
  SetOption("");
  controller_.CheckDefaultStoragePoolPath(connection_);
  // A single update of the host's item: the loss must not be reported to the views once more by
  // the code that was waiting for the reply.
  EXPECT_EQ(views_.Count(std::string("UpdateHostItem ").append(host_.GetValueText())), 1u);
  EXPECT_EQ(connection_->GetState(), Connection::kNotConnected);
  ASSERT_EQ(Questions().size(), 1u) << "the lost-connection error only";
  EXPECT_NE(Questions()[0].find("has been lost"), std::string::npos) << Questions()[0];
  // Not connected: nothing is sent or asked.
  const std::size_t lines = peer().Lines().size();
  controller_.CheckDefaultStoragePoolPath(connection_);
  EXPECT_EQ(peer().Lines().size(), lines);
  EXPECT_EQ(Questions().size(), 1u);
}

class StoragePoolPathNodeTest : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
  }
  // Asks the node itself, not the console's copy of the options, so it shows whether a path really
  // reached the server.
  std::string NodeOption() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetSrvOptionsParam(host_, &response, "DefaultStoragePoolPath"), 0);
    return response.GetParam("Value");
  }
};

// A node without a pool path suggests its image folder, the question names it in the browser's
// form, and "Yes" makes it the node's pool path.
TEST_F(StoragePoolPathNodeTest, TheNodesImageFolderIsOfferedAndSet) {
  ui::testing::TaskDialogAnswer yes = Press(30);
  // Runs while the question is on screen, before its button is pressed; afterwards there would be
  // no window to take the picture of.
  yes.before = [](ui::TaskDialog& dialog) {
    ASSERT_NE(dialog.window(), nullptr);
    ui::testing::SaveScreenshot(*dialog.window(),
                                ui::testing::ScreenshotPath("controller", "storage_pool_question"));
  };
  script_.AnswerTaskDialog(yes);
  // Confirms the starting point: with a path already in the console's copy, the check could pass
  // over the suggestion.
  ASSERT_EQ(connection_->GetAdvancedServerOptions()->GetDefaultStoragePoolPath(), "");
  controller_.CheckDefaultStoragePoolPath(connection_);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& question = script_.task_dialogs_shown()[0];
  EXPECT_EQ(question.main_instruction + question.content,
            "Storage pool is not configured!\r\nWould you like to set the default location of the "
            "storage pool to My Computer\\C\\images?");
  EXPECT_EQ(NodeOption(), "My Computer\\C\\images");
  EXPECT_EQ(script_.unanswered(), 0);
}

// A node that stores its pool path already: a console whose copy of the server's options does
// not hold it yet (a new login, a reconnect) takes the node's and asks nothing.
TEST_F(StoragePoolPathNodeTest, APathTheNodeStoresIsTakenWithoutAQuestion) {
  CLVResponse response;
  // Stored on the node directly, past the controller, and the console's copy is then emptied: the
  // two now differ as they do after a new login.
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "DefaultStoragePoolPath", "My Computer\\C\\images", 0), 0);
  ASSERT_TRUE(response.IsSucceeded()) << response.GetDescription();
  connection_->GetAdvancedServerOptions()->SetDefaultStoragePoolPath("");
  // The first round starts with an empty copy and takes the node's path; the second starts with
  // the copy already filled. Neither may ask a question or change the path.
  for (int login = 0; login < 2; ++login) {
    controller_.CheckDefaultStoragePoolPath(connection_);
    EXPECT_TRUE(script_.task_dialogs_shown().empty()) << "login " << login;
    EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetDefaultStoragePoolPath(), "My Computer\\C\\images");
  }
  EXPECT_EQ(NodeOption(), "My Computer\\C\\images");
}

}  // namespace
