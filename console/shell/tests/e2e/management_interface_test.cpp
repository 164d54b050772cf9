// The Host menu's management-interface settings: the main window's four commands over a real
// storage node (the state each needs, the server's new location in the tree and its groups, the
// console's saved login, the server's login taking effect), and what the binding command sends,
// against the scripted peer's record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/tests/scripted_server.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/interface_parameters_dialog.h"
#include "console/model/server_authentication.h"
#include "console/model/server_control_interface.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/main_commands.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_host.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

namespace sc = shell_command;
using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

// Controls of the authentication dialog's two forms.
constexpr int kRadioBasic = 1137;
constexpr int kRadioChap = 1139;
// The server's form asks for the password twice, while the client's has a box for saving it; the
// two radio buttons above serve both forms.
constexpr int kServerUser = 1028, kServerPassword = 1030, kServerConfirm = 1042;
constexpr int kClientLogin = 3365, kClientPassword = 3362, kClientSavePassword = 3366;
constexpr int kChapName = 1180, kChapSecret = 1183;

// Only the button is set; the rest of the answer keeps its defaults.
ui::testing::TaskDialogAnswer Press(int button) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

class ManagementInterfaceCommands : public MainWindowOverNode {
 protected:
  // The caption is taken from the connection at each call, not from a stored copy, so the row is
  // still found after a test has moved the server to a new address.
  void SelectServer() { Select(connection_->GetHostID().GetValueText(), SnapinItem::kServer); }
  // The command from the menu, on the server's row.
  void Run(int command) {
    // Selecting again before each command keeps it aimed at the server's row, whatever the
    // previous command did to the selection.
    SelectServer();
    frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(command), 0);
  }

  // Its records add up over the whole test, so a test that runs several commands compares against
  // an earlier count or checks the total at the end.
  ui::testing::ModalScript script_;
};

TEST_F(ManagementInterfaceCommands, EachSettingRefusedInTheWrongStateShowsItsMessageAndNoDialog) {
  struct Case {
    int command;
    int state;
    const char* text;
    const char* details;
  };
  // The client's two settings need a disconnected server and the server's two need a connected
  // one, so each row puts the connection in the opposite state.
  const Case cases[] = {
      {sc::kClientLocation, Connection::kConnected, "Host Location cannot be changed", "Disconnect from Host"},
      {sc::kClientAuthentication, Connection::kConnected, "Host Authentication cannot be changed",
       "Disconnect from Host"},
      {sc::kServerBinding, Connection::kNotConnected, "Server Interface Binding cannot be changed", "Connect to Host"},
      {sc::kServerAuthentication, Connection::kNotConnected, "Host Authentication cannot be changed",
       "Connect to Host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Only the console's record of the state changes here; the node itself is not asked to log in
    // or out.
    connection_->SetState(c.state);
    SelectServer();
    const size_t shown = script_.task_dialogs_shown().size();
    script_.AnswerTaskDialog(Press(ui::id::kOk));
    Run(c.command);
    // This has to stop the test on failure, since back() on an empty list is undefined behaviour.
    ASSERT_EQ(script_.task_dialogs_shown().size(), shown + 1);
    EXPECT_EQ(script_.task_dialogs_shown().back().content, c.text);
    EXPECT_EQ(script_.task_dialogs_shown().back().expanded_information, c.details);
  }
  // Checked once for all four rows: a refusal must end at its message and not go on to open the
  // settings dialog.
  EXPECT_TRUE(script_.dialogs_shown().empty());
}

TEST_F(ManagementInterfaceCommands, ANewLocationMovesTheServerInTheTreeAndItsGroups) {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const HostID before = connection_->GetHostID();
  // Groups refer to the server by its address text, so a group made under the old text shows
  // whether the move renames the reference.
  ASSERT_TRUE(groups.AddTargetGroup(before.GetValueText(), "Backup", ""));
  // The location can be edited only while disconnected; otherwise the command stops at a refusal
  // message and the scripted dialogs are never used.
  connection_->SetState(Connection::kNotConnected);
  controller_.UpdateHostInTree(host_);
  SelectServer();
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    EXPECT_EQ(dialog.GetText(), "Host Parameters");
    EXPECT_EQ(dialog.GetDlgItemText(CHostNewAdd::kHostEdit), "127.0.0.1");
    dialog.SetDlgItemText(CHostNewAdd::kHostEdit, "127.0.0.5");
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("console_shell", "host_location")));
    dialog.PressButton(ui::id::kOk);
  });
  script_.AnswerDialog([](ui::Dialog&) {});  // the wait while the new address is identified
  Run(sc::kClientLocation);

  const HostID after = connection_->GetHostID();
  // The store's teardown finds the server under its new identity.
  host_ = after;
  EXPECT_EQ(after.GetIPAddressText(), "127.0.0.5");
  // The dialog's callback edits the host alone, so the port must carry over unchanged.
  EXPECT_EQ(after.GetPort().GetPort(), before.GetPort().GetPort());
  EXPECT_TRUE(groups.HasTargetGroup(after.GetValueText(), "Backup"));
  EXPECT_FALSE(groups.HasTargetGroup(before.GetValueText(), "Backup"));
  // The old row must be gone as well as the new one present; otherwise the tree would list one
  // server twice.
  EXPECT_EQ(Tree().GetServerItem(before).Get(), nullptr);
  ASSERT_NE(Tree().GetServerItem(after).Get(), nullptr);
  // The row must hold the very same connection object, not a fresh one made for the new address.
  EXPECT_EQ(Tree().GetServerItem(after)->GetConnection().Get(), connection_.Get());
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(ManagementInterfaceCommands, ACancelledLocationChangesNothing) {
  connection_->SetState(Connection::kNotConnected);
  SelectServer();
  // Taken before the command so that both the identity and the tree row can be compared with it
  // afterwards.
  const HostID before = connection_->GetHostID();
  script_.AnswerDialog([](ui::Dialog& dialog) {
    dialog.SetDlgItemText(CHostNewAdd::kHostEdit, "127.0.0.5");
    dialog.PressButton(ui::id::kCancel);
  });
  Run(sc::kClientLocation);
  EXPECT_EQ(connection_->GetHostID().GetValueText(), before.GetValueText());
  EXPECT_NE(Tree().GetServerItem(before).Get(), nullptr);
}

// Both kinds of login run in turn on one connection, so the CHAP case also shows that the basic
// login left by the case before it is replaced: the saved name goes from "admin" to "console".
TEST_F(ManagementInterfaceCommands, TheClientLoginBecomesTheConnectionsAuthenticationAndSavedLogin) {
  struct Case {
    const char* name;
    std::function<void(ui::Dialog&)> type;
    int kind;
    const char* chapName;
    const char* login;
    const char* password;
  };
  const Case cases[] = {
      {"basic",
       [&](ui::Dialog& d) {
         d.PressButton(kRadioBasic);
         d.SetDlgItemText(kClientLogin, "admin");
         // Queued before the box is pressed, because the press itself raises the question and
         // needs the answer waiting.
         script_.AnswerTaskDialog(Press(ui::id::kYes));  // storing the password is unsafe: yes
         d.PressButton(kClientSavePassword);
         d.SetDlgItemText(kClientPassword, "secret1");
       },
       ServerAuthentication::kBasic, "", "admin", "secret1"},
      {"CHAP",
       [](ui::Dialog& d) {
         d.PressButton(kRadioChap);
         d.SetDlgItemText(kChapName, "console");
         d.SetDlgItemText(kChapSecret, "chapsecret1234");
       },
       ServerAuthentication::kChap, "console", "console", "chapsecret1234"},
  };
  connection_->SetState(Connection::kNotConnected);
  SelectServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback holds c by reference, which is sound because Run finishes with the dialog
    // before the loop moves on.
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      EXPECT_EQ(dialog.GetText(), "Authentication Parameters");
      c.type(dialog);
      dialog.PressButton(ui::id::kOk);
    });
    Run(sc::kClientAuthentication);
    const SharedPtr<ServerAuthentication> authentication = connection_->GetAuthentication();
    EXPECT_EQ(authentication->GetType(), c.kind);
    // For basic the CHAP name must be empty although the login is "admin"; for CHAP the one name
    // "console" is expected both here and as the saved login.
    EXPECT_EQ(authentication->GetCHAPDescriptor().GetLocalName(), c.chapName);
    EXPECT_EQ(connection_->GetLastLoginName(), c.login);
    EXPECT_EQ(connection_->GetLastLoginPassword(), c.password);
  }
  // Cancel keeps the last one.
  script_.AnswerDialog([](ui::Dialog& dialog) {
    // Basic is chosen before cancelling so that there is a change to discard; the CHAP login from
    // the last case must survive it.
    dialog.PressButton(kRadioBasic);
    dialog.PressButton(ui::id::kCancel);
  });
  Run(sc::kClientAuthentication);
  EXPECT_EQ(connection_->GetAuthentication()->GetType(), ServerAuthentication::kChap);
  EXPECT_EQ(connection_->GetLastLoginName(), "console");
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(ManagementInterfaceCommands, TheServersNewPasswordTakesEffectAtTheNextLoginAndIsReadBack) {
  // Read before anything changes, so the same password can be tried before and after the command.
  const std::string password = storage_service::testing::ReadControlPassword(data_.path());
  SelectServer();
  // Cancel sends nothing.
  script_.AnswerDialog([](ui::Dialog& dialog) { dialog.PressButton(ui::id::kCancel); });
  Run(sc::kServerAuthentication);
  SelectServer();
  // The original password gives 200 here and 104 after the change below, which shows that the node
  // itself switched and not just the console's copy.
  EXPECT_EQ(console_testing::LoginCodeOnOwnChannel(host_, "root", password), 200);

  script_.AnswerDialog([](ui::Dialog& dialog) {
    EXPECT_EQ(dialog.GetText(), "Authentication Parameters");
    dialog.PressButton(kRadioBasic);
    dialog.SetDlgItemText(kServerUser, "root");
    dialog.SetDlgItemText(kServerPassword, "newpassword1");
    dialog.SetDlgItemText(kServerConfirm, "newpassword1");
    dialog.PressButton(ui::id::kOk);
  });
  Run(sc::kServerAuthentication);
  // A task dialog here would mean that the command reported something instead of finishing
  // quietly.
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(console_testing::LoginCodeOnOwnChannel(host_, "root", password), 104);
  EXPECT_EQ(console_testing::LoginCodeOnOwnChannel(host_, "root", "newpassword1"), 200);
  // Fetched after the command, so it shows the mode and login the console holds once the change
  // has been made.
  const SharedPtr<ServerControlInterface> control = connection_->GetControlInterface();
  EXPECT_EQ(control->GetAuthMode(), ServerControlInterface::kAuthLogin);
  EXPECT_EQ(control->GetLogin(), "root");
}

TEST_F(ManagementInterfaceCommands, ANewBindingIsReadBackFromTheServer) {
  // Loads the binding into the console's model first, since the next check and the dialog's
  // starting values depend on it.
  ASSERT_TRUE(controller_.RefreshControlInterface(host_));
  // The port comes from the host's identity rather than a constant, so the expected texts follow
  // whatever port the node is listening on.
  const std::string port = std::to_string(host_.GetPort().GetPort());
  ASSERT_EQ(connection_->GetControlInterface()->GetText(), "127.0.0.1:" + port);
  SelectServer();
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    EXPECT_EQ(dialog.GetText(), "Management Interface");
    EXPECT_EQ(dialog.GetDlgItemText(InterfaceParametersDialog::kAddressControl), "127.0.0.1");
    EXPECT_EQ(dialog.GetDlgItemText(InterfaceParametersDialog::kPortEdit), port);
    dialog.SetDlgItemText(InterfaceParametersDialog::kPortEdit, "3300");
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("console_shell", "binding_interface")));
    dialog.PressButton(ui::id::kOk);
  });
  Run(sc::kServerBinding);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  // The service takes the port at its next start and names it meanwhile.
  EXPECT_EQ(connection_->GetControlInterface()->GetText(), "127.0.0.1:3300");
}

// The binding command against the scripted peer, whose record shows what was sent.
class ScriptedBinding : public ::testing::Test {
 protected:
  // Runs once for the suite, and a failed ASSERT here concerns every test in it. The language is
  // fixed because dialogs and messages take their text from it.
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  // The order matters: the server must be running before its host is stored, the connection must
  // exist before the snap-in item looks it up, and the replies must be in place before the refresh
  // asks for them.
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(server_.host, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(server_.host, Connection::kConnected, "", "");
    context_.selected.Reset(
        new SnapinHost(GetConnectionsStorage().FindConnection(server_.host), SnapinItem::kServersRoot, {}));
    Answer("Interface", "CtlInterface", "127.0.0.1");
    Answer("InterfacePort", "CtlPort", "3261");
    peer().Reply(Match::kPrefix, "srvctrl -set:", ControlReply::Ok());
    // Gives the console the binding that edits are compared with. The requests it makes are
    // recorded too, so a test has to count lines from its own starting point.
    ASSERT_TRUE(controller_.RefreshControlInterface(server_.host));
  }
  void TearDown() override {
    // The selected item was built on the connection, so it is released before the connection is
    // removed from the storage.
    context_.selected = SharedPtr<SnapinItem>();
    GetConnectionsStorage().RemoveConnection(server_.host);
    LumivaneFacade::Shutdown();
  }
  test_support::ScriptedControlPeer& peer() { return server_.peer; }
  // The service's reply to the getter of `setting`: the value under its name.
  void Answer(const std::string& setting, const std::string& name, const std::string& value) {
    // The setting asked for and the name in the reply differ: "srvctrl -get:InterfacePort" is
    // answered with the name CtlPort and the value 3261.
    peer().Reply(Match::kExact, "srvctrl -get:" + setting, ControlReply::Ok().Field("Name", name).Field("Value", value));
  }
  // The lines since the `from`th that begin with `prefix`.
  std::vector<std::string> Sent(const std::string& prefix, size_t from) const {
    // Works on its own copy of the record; if nothing was sent since `from`, the loop does not run
    // and the result is empty.
    const std::vector<std::string> all = server_.peer.Lines();
    std::vector<std::string> lines;
    for (size_t i = from; i < all.size(); ++i) {
      // rfind with position 0 can match only at the start of the line, so this is a "begins with"
      // test that does not search the rest.
      if (all[i].rfind(prefix, 0) == 0) lines.push_back(all[i]);
    }
    return lines;
  }

  ScriptedServer server_;
  ConsoleFrontController controller_;
  MainCommandContext context_;
  ui::testing::ModalScript script_;
};

TEST_F(ScriptedBinding, OnlyWhatDiffersIsSentAndTheBindingIsAlwaysReadAgain) {
  struct Case {
    const char* name;
    const char* address;
    const char* port;
    std::vector<std::string> sets;
  };
  const Case cases[] = {
      {"no change", "127.0.0.1", "3261", {}},
      {"a new port", "127.0.0.1", "3300", {R"(srvctrl -set:InterfacePort -value:"3300")"}},
      {"a port outside 1 to 65535 leaves the port", "127.0.0.1", "70000", {}},
      {"both", "127.0.0.2", "3301",
       {R"(srvctrl -set:Interface -value:"127.0.0.2")", R"(srvctrl -set:InterfacePort -value:"3301")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The peer's record is never cleared between cases, so its length now marks where this case's
    // lines begin.
    const size_t from = peer().Lines().size();
    script_.AnswerDialog([&](ui::Dialog& dialog) {
      dialog.SetDlgItemText(InterfaceParametersDialog::kAddressControl, c.address);
      dialog.SetDlgItemText(InterfaceParametersDialog::kPortEdit, c.port);
      dialog.PressButton(ui::id::kOk);
    });
    ASSERT_TRUE(RunMainCommand(sc::kServerBinding, context_, controller_, nullptr));
    // Vectors are compared whole, so an extra setter, a missing one or a changed order all fail.
    EXPECT_EQ(Sent("srvctrl -set:", from), c.sets);
    EXPECT_EQ(Sent("srvctrl -get:", from),
              (std::vector<std::string>{"srvctrl -get:Interface", "srvctrl -get:InterfacePort"}));
  }
  // Cancel neither sends nor reads.
  const size_t from = peer().Lines().size();
  script_.AnswerDialog([](ui::Dialog& dialog) {
    dialog.SetDlgItemText(InterfaceParametersDialog::kPortEdit, "3400");
    dialog.PressButton(ui::id::kCancel);
  });
  RunMainCommand(sc::kServerBinding, context_, controller_, nullptr);
  // Counts every line and not just the setters and getters, so a cancelled dialog must cause no
  // traffic of any kind.
  EXPECT_EQ(peer().Lines().size(), from);
  // Five dialogs: one for each of the four cases and one for the cancelled run.
  EXPECT_EQ(script_.dialogs_shown(), std::vector<int>(5, InterfaceParametersDialog::kTemplateId));
  // This covers the port 70000 case too: the value is dropped without a message.
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

}  // namespace
