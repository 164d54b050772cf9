// Connecting and logging in to a known server against the scripted control peer on loopback (the
// service's own plain and CHAP logins), with the real login dialog answered by script: the saved
// login, the dialog's questions, the failure messages and their retry, and what a login records.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/controller/connect_dialogs.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/server/tests/counted_splash_dialogs.h"
#include "console/controller/tests/view_recorder.h"
#include "console/controller/wait_dialogs/wait_login_dialog.h"
#include "console/dialogs/server/connect_dialogs.h"
#include "console/dialogs/server/login_dialog.h"
#include "console/dialogs/server/tests/login_dialog_ids.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/services/notifications/console_notification_popup.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/control/control_accounts.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/window.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ControlPeerOptions;
using test_support::ScriptedControlPeer;

// Identifier of the Retry button in the failure message. Its Cancel button has the next number,
// 31, which the tests write as kRetryButton + 1.
constexpr int kRetryButton = 30;

// What the login dialog showed and how the script answered it.
struct LoginAnswer {
  std::string password;
  // When set, AnswerRuns also queues the Yes for the question that ticking the box raises.
  bool save = false;          // tick "save password" (its question answered Yes)
  bool cancel = false;
  std::string shownUser;      // out: the name the dialog came up with
  std::string shownPassword;  // out

  static LoginAnswer Typing(std::string password, bool save = false) {
    LoginAnswer answer;
    answer.password = std::move(password);
    answer.save = save;
    return answer;
  }
  static LoginAnswer Cancelling() {
    LoginAnswer answer;
    answer.cancel = true;
    return answer;
  }
};

// Common ground for the fixtures below. SetUp does not start the peer: a test calls Start first,
// then Save, then queues its answers, and only then connects, since each step uses what the one
// before it set up.
class ConnectToHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override { LumivaneFacade::Initialise(Profile::kConsole); }
  void TearDown() override {
    // The frame is detached while views_ still exists. Members are destroyed in reverse order of
    // declaration, so views_ goes before controller_.
    controller_.SetMainFrame(nullptr);
    // The storage outlives the test, so a connection left in it would still be there for the next
    // one.
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  void Start(ControlPeerOptions options = {}) {
    // Calling Start again replaces the peer and, further down, host_. A test that does so has to
    // remove the old host's connection itself, because TearDown knows only the latest host_.
    peer_ = std::make_unique<ScriptedControlPeer>(std::move(options));
    std::string error;
    ASSERT_TRUE(peer_->Start(&error)) << error;
    // The address and port are read after the peer has started and become the key under which the
    // connection is saved and found. This is why Save cannot come before Start.
    host_ = HostID(peer_->address(), std::to_string(peer_->control_port()));
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetMainFrame(&views_);
  }

  // A saved connection of the server with `authentication` and its last login.
  SharedPtr<Connection> Save(int type, const std::string& name, const std::string& password,
                             const std::string& chapSecret = "", const std::string& peerName = "",
                             const std::string& peerSecret = "", bool secure = false) {
    SharedPtr<ServerAuthentication> authentication(new ServerAuthentication());
    authentication->Set(type, secure, false, "root", chapSecret, peerName, peerSecret);
    // EXPECT is used here because the ASSERT macros return without a value and so cannot stand in
    // a function that returns a connection.
    EXPECT_TRUE(GetConnectionsStorage().AddConnection(host_, authentication, name, {}, false));
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(host_);
    // AddConnection is given only the login name, so the saved password is set on the stored
    // connection afterwards. An empty password stands for a server without a saved one.
    connection->SetLastLoginPassword(password);
    return connection;
  }

  // Every modal run gets an answer: the wait dialogs end by themselves, the login dialog is
  // answered with `login`.
  void AnswerRuns(LoginAnswer* login, int runs = 8) {
    // The number of runs is an upper bound: kMayNotCome lets answers be left over when fewer
    // dialogs appear. `login` is captured as a pointer, so the caller's LoginAnswer must live
    // until the connect call has returned.
    for (int i = 0; i < runs; ++i) {
      script_.AnswerDialog([this, login](ui::Dialog& shown) {
        // Returning without touching the dialog is right for the wait dialogs, which close by
        // themselves. A null `login` means that the test expects no login dialog at all.
        if (shown.template_id() != LoginDialog::kTemplateId || login == nullptr) return;
        // What the dialog came up with is recorded before anything is typed over it, so the tests
        // can check the offered name and password afterwards.
        login->shownUser = shown.GetDlgItemText(kLoginUserEdit);
        login->shownPassword = shown.GetDlgItemText(kLoginPasswordEdit);
        if (login->cancel) {
          shown.PressButton(ui::id::kCancel);
          return;
        }
        shown.SetDlgItemText(kLoginPasswordEdit, login->password);
        if (login->save) {
          // The Yes is queued before the box is pressed, because the question is asked during the
          // press.
          script_.AnswerTaskDialog(Press(ui::id::kYes));
          shown.PressButton(kLoginSaveBox);
        }
        shown.PressButton(ui::id::kOk);
      }, ui::testing::kMayNotCome);
    }
  }

  bool LoginDialogShown() const {
    const std::vector<int>& shown = script_.dialogs_shown();
    return std::count(shown.begin(), shown.end(), LoginDialog::kTemplateId) > 0;
  }
  // Titles in the order the messages appeared, so one comparison checks their number, their order
  // and the attempt number in each.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const ui::TaskDialogContents& shown : script_.task_dialogs_shown()) {
      captions.push_back(shown.title);
    }
    return captions;
  }
  // Looks the connection up again at each call and uses the result directly, so host_ must be in
  // the storage at that moment.
  int State() const { return GetConnectionsStorage().FindConnection(host_)->GetState(); }

  std::unique_ptr<ScriptedControlPeer> peer_;
  HostID host_;
  ConsoleFrontController controller_;
  CountedSplashDialogs dialogs_;
  ViewRecorder views_;
  ui::testing::ModalScript script_;
};

TEST_F(ConnectToHostTest, ASavedPasswordTheServerAcceptsLogsInWithoutTheDialog) {
  Start();
  // The console's own dialogs: the product's splash is shown and closes itself.
  ConnectDialogs shown;
  controller_.SetConnectDialogs(&shown);
  const SharedPtr<Connection> connection = Save(ServerAuthentication::kBasic, "root", peer_->password());
  AnswerRuns(nullptr);
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_FALSE(LoginDialogShown());
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << Captions()[0];
  EXPECT_EQ(State(), Connection::kConnected);
  EXPECT_EQ(connection->GetLastLoginName(), "root");
  EXPECT_EQ(connection->GetLastLoginPassword(), peer_->password());
  // Exactly one login line shows that the saved password was sent once and not tried again.
  EXPECT_EQ(peer_->CountLines("login root"), 1u);
  EXPECT_TRUE(LumivaneFacade::IsConnected(host_));
  // The greeting of the new main connection became the server's product and version.
  EXPECT_NE(connection->GetProductDescriptor()->GetVersionMajor(), 0);
  // The after-login sequence showed the server in the tree.
  EXPECT_TRUE(views_.Count("UpdateHostItem " + host_.GetValueText()) > 0);
  EXPECT_TRUE(views_.Count("SelectHostItem " + host_.GetValueText()) > 0);
}

TEST_F(ConnectToHostTest, ARefusedSavedPasswordAsksWithTheSavedNameAndAnEmptyPassword) {
  Start();
  const SharedPtr<Connection> connection = Save(ServerAuthentication::kBasic, "root", "stale");
  // The saved password is wrong and the typed one is right, so the login can succeed only through
  // the dialog.
  LoginAnswer login = LoginAnswer::Typing(peer_->password());
  AnswerRuns(&login);
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_TRUE(LoginDialogShown());
  EXPECT_EQ(login.shownUser, "root");
  EXPECT_EQ(login.shownPassword, "") << "the saved password is never offered";
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << Captions()[0];
  EXPECT_EQ(State(), Connection::kConnected);
  // "Save password" was left cleared: the stale password is not kept.
  EXPECT_EQ(connection->GetLastLoginPassword(), "");
}

TEST_F(ConnectToHostTest, WrongLoginDataInTheDialogIsShownWithTheServersDescriptionAndNoRetry) {
  Start();
  const SharedPtr<Connection> connection = Save(ServerAuthentication::kBasic, "admin", "");
  LoginAnswer login = LoginAnswer::Typing("not-it");
  AnswerRuns(&login);
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& shown = script_.task_dialogs_shown()[0];
  // This title has no attempt number, unlike the "Connection failed - 1" of a server that cannot
  // be reached. Refused login data does not enter the count of retries.
  EXPECT_EQ(shown.title, "Connection failed");
  EXPECT_EQ(shown.main_instruction + shown.content,
            "Cannot connect to Server, User Name or Password is invalid");
  EXPECT_NE(shown.expanded_information.find("were not accepted"),
            std::string::npos)
      << shown.expanded_information;
  EXPECT_EQ(login.shownUser, "admin");
  EXPECT_EQ(State(), Connection::kNotConnected);
  // The refused attempt leaves the saved name as it was.
  EXPECT_EQ(connection->GetLastLoginName(), "admin");
}

TEST_F(ConnectToHostTest, LoginDataTheCommandLineCannotCarryIsShownAsWrongLoginDataNotAsALostServer) {
  struct Case {
    const char* what;
    std::string user, password;
    const char* reason;  // in the details
  } cases[] = {
      {"a TAB in the user name", "ro\tot", "pw", "TAB"},
      {"a blank in the user name", "ro ot", "pw", "blank"},
      {"a line break in the password", "root", "a\nb", "line break"},
      {"a double quote in the user name", "r\"oot", "pw", "double quote"},
  };
  // Each case puts one character into the name or password that the login command cannot carry,
  // and `reason` is the word the details must contain for it. The TAB case, for example, types
  // "ro\tot" and looks for "TAB".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh peer for each case starts with no recorded lines, so the check for zero "login"
    // lines speaks for this case alone.
    Start();
    Save(ServerAuthentication::kBasic, "", "");
    // A script of its own, in place of script_, makes task_dialogs_shown()[0] the message of this
    // case and not of the first one.
    ui::testing::ModalScript script;
    // Two modal runs are answered, and the template check picks the login dialog out of them.
    // Unlike in AnswerRuns they are queued without kMayNotCome.
    for (int run = 0; run < 2; ++run) {
      script.AnswerDialog([&c](ui::Dialog& shown) {
        if (shown.template_id() != LoginDialog::kTemplateId) return;
        shown.SetDlgItemText(kLoginUserEdit, c.user);
        shown.SetDlgItemText(kLoginPasswordEdit, c.password);
        shown.PressButton(ui::id::kOk);
      });
    }
    // The message of a lost server has Retry only: closing it keeps a wrong message from
    // holding the test.
    ui::testing::TaskDialogAnswer close;
    close.before = [](ui::TaskDialog& dialog) { dialog.Close(ui::id::kOk); };
    script.AnswerTaskDialog(close);
    controller_.ConnectToHost(host_, false, 1);
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    const ui::TaskDialogContents& shown = script.task_dialogs_shown()[0];
    EXPECT_EQ(shown.title, "Connection failed");
    EXPECT_EQ(shown.main_instruction + shown.content,
              "Cannot connect to Server, User Name or Password is invalid");
    EXPECT_NE(shown.expanded_information.find(c.reason), std::string::npos)
        << shown.expanded_information;
    EXPECT_EQ(shown.expanded_information.find(c.password), std::string::npos)
        << "the password is never shown";
    EXPECT_EQ(peer_->CountLines("login"), 0u) << "nothing was sent";
    EXPECT_EQ(State(), Connection::kNotConnected);
    // The next Start gives host_ a new value, so this connection has to be removed while host_
    // still names it.
    GetConnectionsStorage().RemoveConnection(host_);
    peer_->Stop();
  }
}

TEST_F(ConnectToHostTest, AnUnreachableServerOffersRetryTwiceAndTheThirdMessageHasNone) {
  Start();
  Save(ServerAuthentication::kBasic, "root", peer_->password());
  // The peer is stopped only after it has supplied the port and password. The saved connection
  // then points to an address where it no longer listens.
  peer_->Stop();
  AnswerRuns(nullptr, 12);
  // Retry, Retry, OK makes three attempts with the messages "- 1", "- 2" and "- 3". The third
  // offers no Retry, so the script answers it with OK.
  script_.AnswerTaskDialog(Press(kRetryButton));
  script_.AnswerTaskDialog(Press(kRetryButton));
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_FALSE(LoginDialogShown());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Connection failed - 1", "Connection failed - 2",
                                                  "Connection failed - 3"}));
  const std::vector<ui::TaskDialogContents>& shown = script_.task_dialogs_shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].main_instruction + shown[0].content,
            "Lumivane Service not found on Host " + host_.GetValueText());
  // The first two messages must have exactly these buttons, in this order: 30 for Retry and 31 for
  // Cancel.
  const std::vector<ui::TaskDialogButton> retryOrCancel = {{kRetryButton, "Retry"}, {kRetryButton + 1, "Cancel"}};
  EXPECT_EQ(shown[0].buttons, retryOrCancel);
  EXPECT_EQ(shown[1].buttons, retryOrCancel);
  EXPECT_EQ(shown[2].buttons, (std::vector<ui::TaskDialogButton>{{ui::id::kOk, "OK"}}));
  EXPECT_EQ(State(), Connection::kNotConnected);
}

// The main window with the tree's place and a page's, each able to take the focus: the login's
// runs move the focus to the page, as the work after a login does.
class FocusedTreeTest : public ConnectToHostTest {
 protected:
  void OpenMainWindow() {
    ASSERT_TRUE(main_.Create(nullptr, 0, "MainFrame", "Console", ui::Rect::FromSize(0, 0, 400, 300), ui::style::kCaption));
    ASSERT_TRUE(tree_.Create(&main_, 1, "", ui::Rect::FromSize(0, 0, 150, 20), ui::cs::kTabStop));
    ASSERT_TRUE(page_.Create(&main_, 2, "", ui::Rect::FromSize(160, 0, 150, 20), ui::cs::kTabStop));
    // The window is activated before the tree takes the focus. The assertion after it makes sure
    // the test starts from a known focus, or getting it back would prove nothing.
    ui::testing::Activate(main_);
    views_.mainWindowHandle = main_.handle();
    tree_.SetFocus();
    ASSERT_EQ(ui::Window::Focused(), tree_.handle());
    for (int i = 0; i < 12; ++i) {
      script_.AnswerDialog([this](ui::Dialog& shown) {
        // Several dialogs run during a login, and the cast picks out the login's wait dialog. Its
        // parents are collected in order, one entry for each attempt.
        if (dynamic_cast<WaitLoginDialog*>(&shown) != nullptr) parents_.push_back(shown.parent());
        // Every modal run takes the focus away from the tree on purpose. A test that finds it on
        // the tree afterwards therefore shows that the controller put it back, not that it never
        // moved.
        page_.SetFocus();
      }, ui::testing::kMayNotCome);
    }
  }

  // Declared before tree_ and page_ so that these children are destroyed before their parent
  // window.
  ui::Window main_;
  ui::Edit tree_, page_;
  std::vector<ui::Window*> parents_;  // of each login's wait dialog

  // The window with the focus once the queued activations have run.
  static ui::WindowHandle FocusedAfterwards() {
    ui::ProcessPendingMessages();
    return ui::Window::Focused();
  }
};

TEST_F(FocusedTreeTest, ALoginGivesTheFocusBackAndItsWaitDialogAndSplashBelongToTheMainWindow) {
  Start();
  Save(ServerAuthentication::kBasic, "root", peer_->password());
  OpenMainWindow();
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_EQ(State(), Connection::kConnected);
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(parents_.empty());
  for (ui::Window* parent : parents_) EXPECT_EQ(parent, &main_);
  EXPECT_EQ(dialogs_.splashes, 1);
  EXPECT_EQ(dialogs_.splashOwner, &main_);
  EXPECT_EQ(FocusedAfterwards(), tree_.handle());
}

TEST_F(FocusedTreeTest, AfterAFailedAndARetriedAttemptTheFocusIsBackToo) {
  Start();
  Save(ServerAuthentication::kBasic, "root", peer_->password());
  peer_->Stop();
  OpenMainWindow();
  // Retry and then Cancel give two attempts, hence two captions and two wait dialogs. The focus
  // has to survive the messages between them as well.
  script_.AnswerTaskDialog(Press(kRetryButton));
  script_.AnswerTaskDialog(Press(kRetryButton + 1));
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Connection failed - 1", "Connection failed - 2"}));
  EXPECT_EQ(parents_.size(), 2u) << "one wait dialog for each attempt";
  EXPECT_EQ(FocusedAfterwards(), tree_.handle());
}

TEST_F(ConnectToHostTest, CancelOnTheUnreachableServersMessageEndsTheAttempts) {
  Start();
  Save(ServerAuthentication::kBasic, "root", peer_->password());
  peer_->Stop();
  AnswerRuns(nullptr, 12);
  // Cancel on the first message must stop the loop at once: a second attempt would add the caption
  // "Connection failed - 2".
  script_.AnswerTaskDialog(Press(kRetryButton + 1));
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Connection failed - 1"}));
  EXPECT_EQ(State(), Connection::kNotConnected);
}

TEST_F(ConnectToHostTest, WithoutASavedLoginTheDialogOffersTheDefaultNameAndCancelChangesNothing) {
  Start();
  const SharedPtr<Connection> connection = Save(ServerAuthentication::kBasic, "", "");
  LoginAnswer login = LoginAnswer::Cancelling();
  AnswerRuns(&login);
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_TRUE(LoginDialogShown());
  // The saved name is empty, so "root" comes from the default. The connection's own last login
  // name must still be empty after the cancel, which shows that the default was offered but not
  // stored.
  EXPECT_EQ(login.shownUser, "root");
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(State(), Connection::kNotConnected);
  EXPECT_EQ(connection->GetLastLoginName(), "");
  EXPECT_EQ(peer_->CountLines("login"), 0u) << "nothing was sent";
  EXPECT_FALSE(views_.Count("UpdateHostItem " + host_.GetValueText()) > 0);
}

TEST_F(ConnectToHostTest, ADialogLoginWithSavePasswordKeepsTheNewLogin) {
  Start();
  const SharedPtr<Connection> connection = Save(ServerAuthentication::kBasic, "", "");
  // The saved login starts out empty, so both values checked at the end can only come from this
  // dialog. Compare the refused password above, where the box stays cleared and the stored
  // password ends up empty.
  LoginAnswer login = LoginAnswer::Typing(peer_->password(), true);
  AnswerRuns(&login);
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_EQ(State(), Connection::kConnected);
  EXPECT_EQ(connection->GetLastLoginName(), "root");
  EXPECT_EQ(connection->GetLastLoginPassword(), peer_->password());
}

TEST_F(ConnectToHostTest, ChapAndMutualChapOverTheSecureChannelLogInWithoutTheDialog) {
  Start();
  std::string error;
  storage_service::control::ControlCredentials credentials = peer_->accounts()->Get();
  // In mutual CHAP the server proves itself too. The name and secret given to the peer here must
  // equal peerName and peerSecret of the second case, or the console would have nothing matching
  // to check the answer against.
  credentials.chapServerName = "array";
  credentials.chapServerSecret = "array-secret-1";
  ASSERT_TRUE(peer_->accounts()->Set(credentials, &error)) << error;
  struct Case {
    const char* what;
    int type;
    std::string peerName, peerSecret;
    bool secure;
  } cases[] = {
      {"CHAP", ServerAuthentication::kChap, "", "", false},
      {"mutual CHAP, secure channel", ServerAuthentication::kMutualChap, "array", "array-secret-1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The peer's login password serves as the CHAP secret, while the saved login name and password
    // stay empty. Neither case could therefore get in by a plain login.
    Save(c.type, "", "", peer_->password(), c.peerName, c.peerSecret, c.secure);
    AnswerRuns(nullptr);
    controller_.ConnectToHost(host_, false, 1);
    EXPECT_FALSE(LoginDialogShown());
    EXPECT_TRUE(script_.task_dialogs_shown().empty());
    EXPECT_EQ(State(), Connection::kConnected);
    // Both the live connection and the saved one are dropped, so the second case logs in anew with
    // its own authentication.
    LumivaneFacade::RemoveConnection(host_, 0);
    GetConnectionsStorage().RemoveConnection(host_);
  }
  // Two cases with one exchange each make two "auth start" lines, and no plain login may have been
  // sent beside them.
  EXPECT_EQ(peer_->CountLines("auth start"), 2u);
  EXPECT_EQ(peer_->CountLines("login"), 0u);
}

TEST_F(ConnectToHostTest, AnUnknownServerOrAnEmptyIdentityShowsNothing) {
  Start();
  // Save was not called, so host_ names a running server that the storage does not know. The next
  // line tries an identity with nothing in it.
  controller_.ConnectToHost(host_, false, 1);
  controller_.ConnectToHost(HostID(), false, 1);
  EXPECT_TRUE(script_.dialogs_shown().empty());
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(peer_->Lines().size(), 0u);
}

TEST_F(ConnectToHostTest, ADoubleClickConnectsOnlyAServerThatIsNotConnected) {
  Start();
  const SharedPtr<Connection> connection = Save(ServerAuthentication::kBasic, "root", peer_->password());
  const SharedPtr<SnapinItem> item(new RecordedItem(SnapinItem::kServer, connection, {}, {}));
  AnswerRuns(nullptr);
  // The three calls cover no item, a server not connected and the same server once connected. Only
  // the second is handled by the controller; false leaves the double click to the tree.
  EXPECT_FALSE(controller_.OnTreeItemDoubleClick({}));
  EXPECT_TRUE(controller_.OnTreeItemDoubleClick(item));
  EXPECT_EQ(State(), Connection::kConnected);
  EXPECT_FALSE(controller_.OnTreeItemDoubleClick(item)) << "a connected server is left to the tree";
  EXPECT_EQ(peer_->CountLines("login root"), 1u);
}

}  // namespace

namespace {

// The texts of the pop-ups open now, one entry per pop-up.
std::vector<std::string> PopupTexts() {
  std::vector<std::string> texts;
  for (ConsoleNotificationPoupControl* popup : GetNotificationManager().GetOpenPopups()) {
    std::string text;
    // The items of one pop-up are joined into a single string, so the result has one entry for
    // each pop-up however many messages it holds.
    for (int i = 0; i < popup->ItemCount(); ++i) text.append(popup->GetItem(i).markup);
    texts.push_back(text);
  }
  return texts;
}

// Counts pop-ups, not occurrences: one pop-up whose two items both contain `part` counts once.
std::size_t PopupsWith(const std::string& part) {
  const std::vector<std::string> texts = PopupTexts();
  return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
    return t.find(part) != std::string::npos;
  }));
}

class DisconnectHostTest : public ConnectToHostTest {
 protected:
  void SetUp() override {
    ConnectToHostTest::SetUp();
    // With the controller listening to the storage, changes of a connection's state reach it and
    // can be announced in pop-ups. The base fixture does not set this up.
    GetConnectionsStorage().SetStateListener(&controller_);
  }
  void TearDown() override {
    // The listener is cleared before the base TearDown removes the connection, so the removal is
    // not reported to a controller that is being taken down.
    GetConnectionsStorage().SetStateListener(nullptr);
    ConnectToHostTest::TearDown();
  }
  std::string Announced(const char* what) const {
    // The words "has been " are part of the text, which keeps the two announcements apart: "has
    // been connected" does not occur inside "has been disconnected", though "connected" alone
    // would.
    return std::string("Host ").append(host_.GetValueText()).append(" has been ").append(what);
  }
};

TEST_F(DisconnectHostTest, ALoginAndAConfirmedLogOffAreEachAnnouncedOnce) {
  Start();
  Save(ServerAuthentication::kBasic, "root", peer_->password());
  AnswerRuns(nullptr);
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(State(), Connection::kConnected);
  EXPECT_EQ(PopupsWith(Announced("connected")), 1u);
  // Forgets the calls made by the login, so the counts below belong to the disconnect.
  views_.Clear();
  controller_.DisconnectHost(host_);
  EXPECT_EQ(State(), Connection::kNotConnected);
  EXPECT_FALSE(LumivaneFacade::HasConnection(host_));
  EXPECT_EQ(PopupsWith(Announced("disconnected")), 1u);
  EXPECT_EQ(views_.Count("UpdateHostItem " + host_.GetValueText()), 1u);
  EXPECT_GE(views_.Count("FocusHostRow " + host_.GetValueText()), 1u);
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked()) << "given back";
  EXPECT_EQ(peer_->CountLines("logoff"), 1u);
  // A second disconnect finds the server not connected and sends nothing.
  controller_.DisconnectHost(host_);
  EXPECT_EQ(peer_->CountLines("logoff"), 1u);
}

TEST_F(DisconnectHostTest, ALogOffTheServerRefusesLeavesItConnectedAndSilent) {
  Start();
  // The refusal is set by prefix and before the login, so it is in place whatever follows "logoff"
  // on the line.
  peer_->Reply(ScriptedControlPeer::Match::kPrefix, "logoff", ControlReply::Failure(500, "Busy"));
  Save(ServerAuthentication::kBasic, "root", peer_->password());
  AnswerRuns(nullptr);
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(State(), Connection::kConnected);
  // The login may have left pop-ups open, so the test compares the number before and after instead
  // of expecting none.
  const std::size_t popups = PopupTexts().size();
  controller_.DisconnectHost(host_);
  ASSERT_EQ(peer_->CountLines("logoff"), 1u) << "the log-off was asked for";
  EXPECT_EQ(State(), Connection::kConnected);
  EXPECT_EQ(PopupTexts().size(), popups);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

TEST_F(DisconnectHostTest, WithNothingSelectedNothingChanges) {
  Start();
  Save(ServerAuthentication::kBasic, "root", peer_->password());
  // The server is saved but no row is selected, so there is nothing to act on. The lock must be
  // free afterwards and the peer must have received no line.
  controller_.DisconnectSelectedHost();
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
  EXPECT_EQ(PopupsWith(host_.GetValueText()), 0u);
  EXPECT_EQ(peer_->Lines().size(), 0u);
}

}  // namespace

namespace {

// Closes a message without pressing any of its buttons (the failure's has Retry only).
ui::testing::TaskDialogAnswer Dismiss() {
  ui::testing::TaskDialogAnswer answer;
  answer.before = [](ui::TaskDialog& dialog) { dialog.Close(ui::id::kCancel); };
  return answer;
}

class ConnectClusterTest : public ConnectToHostTest {
 protected:
  void TearDown() override {
    // Clusters go first because they were built from connections in the storage. The connections
    // themselves are removed after them, the last one by the base TearDown.
    for (const SharedPtr<Cluster>& cluster : clusters_) GetClustersStorage().RemoveCluster(cluster);
    // unreachable_ stays empty in a test that does not call StartWithUnreachableServer.
    if (!unreachable_.IsEmpty()) GetConnectionsStorage().RemoveConnection(unreachable_);
    ConnectToHostTest::TearDown();
  }
  // The peer's server saved with its password, and a saved server on a loopback port where
  // nothing listens.
  void StartWithUnreachableServer() {
    Start();
    // Replaces the dialogs that Start has just set, so it must come after it. In this fixture
    // splashes are counted in splashes_, not in dialogs_.
    controller_.SetConnectDialogs(&splashes_);
    Save(ServerAuthentication::kBasic, "root", peer_->password());
    // A second peer is started just to obtain a port that was free, then stopped. Its address and
    // port have to be read while it is still running.
    ScriptedControlPeer gone;
    std::string error;
    ASSERT_TRUE(gone.Start(&error)) << error;
    unreachable_ = HostID(gone.address(), std::to_string(gone.control_port()));
    gone.Stop();
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(unreachable_, basic, "root", {}, false));
    GetConnectionsStorage().FindConnection(unreachable_)->SetLastLoginPassword("saved");
  }
  SharedPtr<Cluster> MakeCluster(const std::string& name, const std::vector<HostID>& nodes) {
    SharedPtr<Cluster> cluster(new Cluster(name));
    // Nodes are looked up in the storage, so their hosts must be saved before the cluster is made.
    // The order of `nodes` is the order in which they are added.
    for (const HostID& node : nodes) cluster->AddNode(GetConnectionsStorage().FindConnection(node));
    EXPECT_TRUE(GetClustersStorage().AddCluster(cluster));
    clusters_.push_back(cluster);
    return cluster;
  }

  HostID unreachable_;
  CountedSplashDialogs splashes_;
  std::vector<SharedPtr<Cluster>> clusters_;
};

TEST_F(ConnectClusterTest, EveryNodeNotConnectedIsTriedAfterTheMessageOfTheOneBefore) {
  StartWithUnreachableServer();
  // The unreachable node stands first on purpose: the second can connect only if the failure and
  // its dismissed message do not end the walk through the cluster.
  const SharedPtr<Cluster> cluster = MakeCluster("east", {unreachable_, host_});
  AnswerRuns(nullptr);
  script_.AnswerTaskDialog(Dismiss());
  controller_.ConnectCluster(cluster);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Connection failed - 1"});
  EXPECT_EQ(State(), Connection::kConnected) << "the second node after the first's message";
  EXPECT_EQ(views_.Count("UpdateClusterItem"), 1u);
  EXPECT_EQ(splashes_.splashes, 1) << "a connection the user asked for shows the splash";

  // A node that is connected is not tried again.
  script_.AnswerTaskDialog(Dismiss());
  // The second call tries the unreachable node again, which brings the captions to two, while the
  // connected one is passed over and the count of "login root" lines stays at one.
  controller_.ConnectCluster(cluster);
  EXPECT_EQ(peer_->CountLines("login root"), 1u);
  EXPECT_EQ(Captions().size(), 2u);
}

TEST_F(ConnectClusterTest, AtStartUpTheNodesOfEveryClusterConnectWithoutTheSplash) {
  StartWithUnreachableServer();
  MakeCluster("east", {host_});
  MakeCluster("west", {unreachable_});
  // A cluster without nodes must neither show a message nor keep the others from connecting.
  MakeCluster("empty", {});
  AnswerRuns(nullptr);
  script_.AnswerTaskDialog(Dismiss());
  controller_.ConnectAllClusters();
  EXPECT_EQ(State(), Connection::kConnected);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Connection failed - 1"});
  EXPECT_EQ(splashes_.splashes, 0);
  // Connecting a single cluster updates its tree item once; the start-up path does not ask for
  // that update.
  EXPECT_EQ(views_.Count("UpdateClusterItem"), 0u);
}

}  // namespace
