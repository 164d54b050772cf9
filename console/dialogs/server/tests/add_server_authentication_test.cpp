// The authentication parameters dialog in a real window, mode by mode: the rules of its check
// with their messages, the placeholder of an unchanged stored password, the save-password box,
// and the embedded page of the add-server dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/backup/model/backup_servers_storage.h"
#include "console/dialogs/server/authentication_parameters_dialog.h"
#include "console/dialogs/server/host_new_add.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/server_authentication.h"
#include "console/model/server_control_interface.h"
#include "console/model/unchanged_secret.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using Dialog = AuthenticationParametersDialog;

// Controls the cases type into.
constexpr int kAnonymous = 1141, kBasic = 1137, kChap = 1139, kMutual = 1192, kSecure = 1194, kDefaults = 3338;
// Name, password and confirmation of the form that modes 0 and 3 type into.
constexpr int kUser = 1028, kPassword = 1030, kConfirm = 1042;
// The login form's own fields, used here in mode 1 and, for the name, in mode 4.
constexpr int kLogin = 3365, kLoginPassword = 3362, kSavePassword = 3366;
// The CHAP name and secret that the client gives; the confirmation is typed in mode 0 only.
constexpr int kLocalName = 1180, kLocalSecret = 1183, kLocalConfirm = 1188;
// The other side's CHAP name and secret, typed after the mutual box has been pressed.
constexpr int kPeerName = 1033, kPeerSecret = 1036, kPeerConfirm = 1046;

// Held as a std::string so that the cases can join it with other texts and compare it with the
// accessors' results.
const std::string kPlaceholder(kUnchangedSecretPlaceholder);

const HostID kInterfaceServer("", "10.77.8.1", "3261");  // control interface: basic "admin"
const HostID kLoginServer("", "10.77.8.2", "3261");      // client login: basic "op", no password
const HostID kBackupServer("", "10.77.8.3", "3261");     // backup server: "backup"

// What one run of the dialog left behind, compared as a whole. Read and Ok fill it by position, so
// the order of the fields is part of their contract, and a field added here takes part in the
// defaulted comparison.
struct Outcome {
  int result = 0;
  std::string message;  // the last error shown, empty when none
  int kind = -1;
  std::string localName, localSecret, peerName, peerSecret;
  bool secure = false;
  bool defaults = false;
  bool operator==(const Outcome&) const = default;
};

// Lets gtest print both outcomes in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{" << o.result << ", '" << o.message << "', kind " << o.kind << ", '" << o.localName << "', '"
             << o.localSecret << "', '" << o.peerName << "', '" << o.peerSecret << "', secure " << o.secure
             << ", defaults " << o.defaults << "}";
}

// Copies the accessors into an Outcome. The result and message come from the caller, as the
// embedded page is read without an OK of its own.
Outcome Read(const Dialog& dialog, int result, const std::string& message) {
  return {result, message, dialog.GetKind(), dialog.GetLocalName(), dialog.GetLocalSecret(), dialog.GetPeerName(),
          dialog.GetPeerSecret(), dialog.IsSecureChannel(), dialog.UseDefaultCredentials()};
}

// Opens the dialog of `mode` for `server`, lets `act` type, presses OK (message boxes answered
// OK) and reads the accessors; a dialog that OK kept open is cancelled.
Outcome RunModal(int mode, const HostID& server, const std::function<void(Dialog&)>& act) {
  // The answers are queued before DoModal, which does not return until the dialog has ended; the
  // lambda runs while it is open.
  ui::testing::ModalScript script;
  Dialog dialog(server, "IDS_DLG_EDIT_SRV_INTERFACE_AUTH_CAPTION", mode);
  script.AnswerDialog([&](ui::Dialog&) {
    // Queued before OK is pressed, because an error box would come up from within that press. An
    // accepted input shows no box, hence kMayNotCome.
    script.AnswerTaskDialog(server_dialogs_testing::Press(ui::id::kOk), ui::testing::kMayNotCome);
    act(dialog);
    dialog.PressButton(ui::id::kOk);
    // A refused OK leaves the dialog open, and DoModal would go on waiting without this cancel.
    server_dialogs_testing::CancelUnlessEnded(dialog);
  });
  const int result = dialog.DoModal();
  const auto& shown = script.task_dialogs_shown();
  // Instruction and content are joined without a separator, so expected messages are the two run
  // together. If several boxes were shown, the last one counts.
  return Read(dialog, result, shown.empty() ? "" : shown.back().main_instruction + shown.back().content);
}

// An accepted input. The message is empty, so a case expecting this also fails when an error box
// was shown; secure and defaults stay false unless the caller sets them.
Outcome Ok(int kind, std::string name = "", std::string secret = "", std::string peer = "", std::string peerSecret = "") {
  return {ui::id::kOk, "", kind, std::move(name), std::move(secret), std::move(peer), std::move(peerSecret)};
}

// A refused input: the dialog was cancelled after the message; the accessors keep what the
// failed check had read so far, which the callers never read.
Outcome Refused(const std::string& message, int kind = -1) {
  // The cancel result also marks the case as refused for the table loop, which then compares the
  // message and leaves the other fields out.
  Outcome o;
  o.result = ui::id::kCancel;
  o.message = message;
  o.kind = kind;
  return o;
}

void Type(Dialog& d, int id, const std::string& text) { d.SetDlgItemText(id, text); }

// Selects CHAP and types the client's half. `confirm` repeats the secret in the confirmation
// field; it is false for the login form and the add-server page, and where a case types a
// differing confirmation itself.
void Chap(Dialog& d, const std::string& name, const std::string& secret, bool confirm) {
  d.PressButton(kChap);
  Type(d, kLocalName, name);
  Type(d, kLocalSecret, secret);
  if (confirm) Type(d, kLocalConfirm, secret);
}

// Registers one server for each place a stored login is taken from: a control interface, a
// connection's last login and a backup server. They live in the console's shared stores for a
// whole suite, so the cases read them and change nothing but the dialog.
class AddServerAuthentication : public ::testing::Test {
 protected:
  // Inherited by the alignment fixture below, for which gtest runs it again as a suite of its own.
  static void SetUpTestSuite() {
    server_dialogs_testing::PrepareConsole();
    ConnectionsStorage& store = GetConnectionsStorage();
    ASSERT_TRUE(store.AddConnection(kInterfaceServer, {}, "", {}, true));
    const SharedPtr<ServerControlInterface> control = store.FindConnection(kInterfaceServer)->GetControlInterface();
    // A stored password is what makes the dialog open with the placeholder; the first case of the
    // table relies on this login and its name "admin".
    control->SetAuthMode(ServerControlInterface::kAuthLogin);
    control->SetLogin("admin");
    control->SetPassword("stored-pw");
    ASSERT_TRUE(store.AddConnection(kLoginServer, {}, "", {}, true));
    // The empty password matters: the save-password test expects the box clear and the password
    // field disabled at the start.
    store.FindConnection(kLoginServer)->SetLastLogin("op", "");
    const SharedPtr<BackupServer> backup(new BackupServer(kBackupServer));
    backup->SetLastLogin("backup", "kept");
    ASSERT_TRUE(GetBackupServersStorage().AddServer(backup));
  }
  // Takes the servers out of the shared stores again, so that the next suite built on this fixture
  // can add them anew.
  static void TearDownTestSuite() {
    GetConnectionsStorage().RemoveConnection(kInterfaceServer);
    GetConnectionsStorage().RemoveConnection(kLoginServer);
    GetBackupServersStorage().RemoveServer(kBackupServer);
  }
};

// Runs a table of inputs, a fresh dialog for each, and checks either the accepted values or the
// message of the refusal. Lengths are tried on both sides of their limits.
TEST_F(AddServerAuthentication, EachRuleOfTheCheckPerMode) {
  // The limits as pairs: a user name passes with 12 characters and fails with 13; a CHAP secret
  // fails with 11, passes with 12 and 128 and fails with 129.
  const std::string name12(12, 'u'), name13(13, 'u');
  const std::string s11(11, 's'), s12(12, 's'), s128(128, 's'), s129(129, 's');
  // `what` names the case in a failure. The actions capture the texts above by reference, which is
  // fine as they run inside this test.
  struct Case {
    const char* what;
    int mode;
    HostID server;
    std::function<void(Dialog&)> act;
    Outcome expected;
  } cases[] = {
      {"stored password untouched", 0, kInterfaceServer, [](Dialog&) {}, Ok(1, "admin", kPlaceholder)},
      {"user name of 12", 0, kInterfaceServer, [&](Dialog& d) { Type(d, kUser, name12); }, Ok(1, name12, kPlaceholder)},
      {"user name of 13", 0, kInterfaceServer, [&](Dialog& d) { Type(d, kUser, name13); },
       Refused("User Name Length is incorrect")},
      {"empty user name", 4, kBackupServer, [&](Dialog& d) { Type(d, kLogin, ""); },
       Refused("User Name Length is incorrect")},
      {"two-character password", 0, kInterfaceServer,
       [](Dialog& d) { Type(d, kPassword, "ab"); Type(d, kConfirm, "ab"); }, Refused("Password Length is incorrect")},
      {"unconfirmed password", 0, kInterfaceServer,
       [](Dialog& d) { Type(d, kPassword, "newpass1"); Type(d, kConfirm, "newpass2"); },
       Refused("Password is not confirmed")},
      {"a new password", 0, kInterfaceServer,
       [](Dialog& d) { Type(d, kPassword, "newpass1"); Type(d, kConfirm, "newpass1"); }, Ok(1, "admin", "newpass1")},
      {"mode 3 takes one character", 3, kBackupServer,
       [](Dialog& d) { Type(d, kPassword, "x"); }, Ok(1, "backup", "x")},
      {"CHAP secret of 11", 1, kLoginServer, [&](Dialog& d) { Chap(d, "client", s11, false); },
       Refused("CHAP Password Length is incorrect")},
      {"CHAP secret of 12", 1, kLoginServer, [&](Dialog& d) { Chap(d, "client", s12, false); }, Ok(2, "client", s12)},
      {"CHAP secret of 128", 1, kLoginServer, [&](Dialog& d) { Chap(d, "client", s128, false); }, Ok(2, "client", s128)},
      {"CHAP secret of 129", 1, kLoginServer, [&](Dialog& d) { Chap(d, "client", s129, false); },
       Refused("CHAP Password Length is incorrect")},
      {"CHAP without a name", 1, kLoginServer, [&](Dialog& d) { Chap(d, "", s12, false); },
       Refused("CHAP User Name Length is incorrect")},
      {"unconfirmed CHAP secret", 0, kInterfaceServer,
       [&](Dialog& d) { Chap(d, "client", s12, false); Type(d, kLocalConfirm, s11 + "t"); },
       Refused("CHAP Password is not confirmed")},
      {"unconfirmed peer secret", 0, kInterfaceServer,
       [&](Dialog& d) {
         // The client's secret is confirmed properly, so that the check gets past it and the
         // differing peer secrets are what it refuses.
         Chap(d, "client", s12, true);
         d.PressButton(kMutual);
         Type(d, kPeerName, "target");
         Type(d, kPeerSecret, "peer-secret-1");
         Type(d, kPeerConfirm, "peer-secret-2");
       },
       Refused("CHAP local Secret is not confirmed")},
      {"mutual CHAP", 0, kInterfaceServer,
       [&](Dialog& d) {
         // The same steps with matching peer secrets: pressing the mutual box turns kind 2 into
         // kind 3, and the peer's name and secret come back as well.
         Chap(d, "client", s12, true);
         d.PressButton(kMutual);
         Type(d, kPeerName, "target");
         Type(d, kPeerSecret, "peer-secret-1");
         Type(d, kPeerConfirm, "peer-secret-1");
       },
       Ok(3, "client", s12, "target", "peer-secret-1")},
      {"anonymous gives four empty texts", 0, kInterfaceServer, [](Dialog& d) { d.PressButton(kAnonymous); }, Ok(0)},
      {"basic login without saving has no password", 1, kLoginServer,
       [](Dialog& d) { Type(d, kLogin, "op2"); Type(d, kLoginPassword, "typed-but-not-saved"); }, Ok(1, "op2")},
  };
  for (const Case& c : cases) {
    // A new dialog per case, so no text typed for one case is left over in the next.
    Outcome got = RunModal(c.mode, c.server, c.act);
    if (c.expected.result == ui::id::kCancel) {
      // Only the result and the message count for a refused input.
      EXPECT_EQ(got.result, ui::id::kCancel) << c.what;
      EXPECT_EQ(got.message, c.expected.message) << c.what;
      continue;
    }
    // Compares the whole outcome, so a value left in a field that should be empty fails too, such
    // as the unsaved password of the last case.
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// Follows the password and confirmation fields through three moments: at opening, with the focus
// in the password field, and after leaving it empty. OK must then still report the stored secret
// as unchanged.
TEST_F(AddServerAuthentication, ThePlaceholderEmptiesOnFocusAndComesBackWhenLeftEmpty) {
  ui::testing::ModalScript script;
  Dialog dialog(kInterfaceServer, "IDS_DLG_EDIT_SRV_INTERFACE_AUTH_CAPTION", 0);
  std::vector<std::string> seen;
  script.AnswerDialog([&](ui::Dialog&) {
    // Both fields go into one text, so "|" means that both are empty.
    seen.push_back(dialog.GetDlgItemText(kPassword) + "|" + dialog.GetDlgItemText(kConfirm));
    dialog.GotoDlgCtrl(kPassword);
    // The fields change in answer to focus messages, so the test pumps until the effect shows
    // before it records them.
    ui::testing::PumpUntil([&] { return dialog.GetDlgItemText(kPassword).empty(); });
    seen.push_back(dialog.GetDlgItemText(kPassword) + "|" + dialog.GetDlgItemText(kConfirm));
    dialog.GotoDlgCtrl(kUser);
    // Moving the focus to the user name is what brings the placeholder back into the empty
    // password field.
    ui::testing::PumpUntil([&] { return !dialog.GetDlgItemText(kPassword).empty(); });
    seen.push_back(dialog.GetDlgItemText(kPassword) + "|" + dialog.GetDlgItemText(kConfirm));
    dialog.PressButton(ui::id::kOk);
  });
  ASSERT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_EQ(seen, (std::vector<std::string>{kPlaceholder + "|" + kPlaceholder, "|", kPlaceholder + "|" + kPlaceholder}));
  EXPECT_TRUE(dialog.IsLocalSecretUnchanged());
  EXPECT_EQ(dialog.GetLocalSecret(), kPlaceholder);
}

TEST_F(AddServerAuthentication, TheSavePasswordBoxOfTheLoginForm) {
  // Both answers to the warning are tried: No has to leave the field disabled and the secret
  // empty, Yes enables the field and keeps what is typed.
  for (const int answer : {ui::id::kNo, ui::id::kYes}) {
    ui::testing::ModalScript script;
    Dialog dialog(kLoginServer, "IDS_DLG_EDIT_CLIENT_INTERFACE_AUTH_CAPTION", 1);
    bool startedClear = false, startedDisabled = false, enabledAfter = false;
    script.AnswerDialog([&](ui::Dialog&) {
      // Recorded here and checked after DoModal, together with the other observations.
      startedClear = dialog.IsDlgButtonChecked(kSavePassword) == 0;
      startedDisabled = !dialog.GetDlgItem(kLoginPassword)->IsEnabled();
      // Queued before the box is pressed, since the question appears during that press.
      script.AnswerTaskDialog(server_dialogs_testing::Press(answer));
      dialog.PressButton(kSavePassword);
      enabledAfter = dialog.GetDlgItem(kLoginPassword)->IsEnabled();
      // Typed after either answer: setting the text from code works on a disabled field too, so
      // the No run shows that such a text is not taken over.
      Type(dialog, kLoginPassword, "saved-pw");
      dialog.PressButton(ui::id::kOk);
    });
    ASSERT_EQ(dialog.DoModal(), ui::id::kOk);
    EXPECT_TRUE(startedClear);
    EXPECT_TRUE(startedDisabled);
    // An assertion, because the next check reads the first entry; it also shows that the question
    // came exactly once.
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content,
              "Unsafe to store Password on local Computer, do you want to save Password?");
    EXPECT_EQ(enabledAfter, answer == ui::id::kYes);
    EXPECT_EQ(dialog.GetLocalSecret(), answer == ui::id::kYes ? "saved-pw" : "");
  }
}

// Drives the authentication page inside the add-server dialog by calling its Validate directly. It
// is read twice, first as it opens and then with mutual CHAP over a secure channel, before going
// back to basic.
TEST_F(AddServerAuthentication, TheAddServerPageCarriesDefaultCredentialsAndChap) {
  ui::testing::ModalScript script;
  CHostNewAdd dialog(true, CHostNewAdd::kStorageServers, true);
  Outcome basic, chap;
  bool mutualClearedByBasic = false;
  script.AnswerDialog([&](ui::Dialog&) {
    ui::TabControl* tabs = dialog.GetControl<ui::TabControl>(CHostNewAdd::kTabControl);
    ASSERT_TRUE(tabs != nullptr);
    EXPECT_EQ(tabs->GetItemText(0), "Discovery");
    EXPECT_EQ(tabs->GetItemText(1), "Authentication");
    // Moves to the second tab, whose page the rest of the test works on.
    tabs->SetCurSel(1);
    Dialog& page = *dialog.GetAuthenticationPage();
    // A new server's login starts as basic with the console's default credentials.
    EXPECT_EQ(page.IsDlgButtonChecked(kBasic), 1);
    EXPECT_EQ(page.IsDlgButtonChecked(kDefaults), 1);
    // Validate makes the accessors current, as OK does in the stand-alone dialog, so it has to
    // come before Read.
    ASSERT_TRUE(page.Validate());
    // The result passed here is fixed so that the outcome can be compared with Ok(); no OK was
    // pressed.
    basic = Read(page, ui::id::kOk, "");
    // The secret has exactly 12 characters, the shortest the CHAP check accepts, and is not
    // confirmed on this page.
    Chap(page, "console", "twelve-chars", false);
    page.PressButton(kMutual);
    page.PressButton(kSecure);
    Type(page, kPeerName, "server");
    Type(page, kPeerSecret, "peer-secret-1");
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, server_dialogs_testing::ScreenshotPath("add_server_authentication")));
    ASSERT_TRUE(page.Validate());
    chap = Read(page, ui::id::kOk, "");
    // Going back to basic must clear the mutual box, which is read before the dialog ends and its
    // controls are gone.
    page.PressButton(kBasic);
    mutualClearedByBasic = page.IsDlgButtonChecked(kMutual) == 0;
    dialog.EndDialog(ui::id::kCancel);
  });
  dialog.DoModal();
  // With default credentials the kind is basic, while name and secret stay empty.
  Outcome expectedBasic = Ok(1);
  expectedBasic.defaults = true;
  EXPECT_EQ(basic, expectedBasic);
  Outcome expectedChap = Ok(3, "console", "twelve-chars", "server", "peer-secret-1");
  expectedChap.secure = true;
  EXPECT_EQ(chap, expectedChap);
  EXPECT_TRUE(mutualClearedByBasic);
}

}  // namespace

namespace {

// The label/field pairs of each form and the fields' left edge after the dialog opened.
struct Alignment {
  // Ids of the labels whose widest one decides where the form's fields begin.
  std::vector<int> labels;
  // Ids of the fields that have to share one left edge.
  std::vector<int> fields;
};

// Its own suite name over the same servers; nothing is added to the fixture.
class DialogLeftPartsAuthenticationAlignment : public AddServerAuthentication {};

// Measures both forms after opening: labels must be exactly as wide as their text, and fields must
// start 5 to the right of the label that reaches furthest.
TEST_F(DialogLeftPartsAuthenticationAlignment, EachFormsFieldsStartRightOfItsWidestLabel) {
  const struct {
    int mode;
    Alignment pairs;
  } cases[] = {
      {Dialog::kServerInterface,
       {{1052, 1054, 1062, 1189, 1190, 1191, 1055, 1058, 1065}, {1028, 1030, 1042, 1180, 1183, 1188, 1033, 1036, 1046}}},
      {Dialog::kClientLogin, {{3363, 3364, 1189, 1190, 1055, 1058}, {3365, 3362, 1180, 1183, 1033, 1036}}},
  };
  // Gets one entry per form, in the order of the cases.
  std::vector<int> widest;
  for (const auto& c : cases) {
    ui::testing::ModalScript script;
    Dialog dialog(kInterfaceServer, "IDS_DLG_EDIT_SRV_INTERFACE_AUTH_CAPTION", c.mode);
    script.AnswerDialog([&](ui::Dialog&) {
      int right = 0;
      for (const int id : c.pairs.labels) {
        ui::Window* label = dialog.GetDlgItem(id);
        ASSERT_NE(label, nullptr) << id;
        // Without this check a label box wider than its text would push the edge measured below
        // too far right, and the fields could still agree with it.
        EXPECT_EQ(label->GetRect().Width(), label->GetTextExtent(label->GetText()).width) << "label " << id;
        right = std::max(right, label->GetRect().right);
      }
      for (const int id : c.pairs.fields) {
        ASSERT_NE(dialog.GetDlgItem(id), nullptr) << id;
        // If the labels end at 90, 110 and 120, the form's fields are all expected at 125.
        EXPECT_EQ(dialog.GetDlgItem(id)->GetRect().left, right + 5) << "field " << id;
      }
      widest.push_back(right);
      if (c.mode == Dialog::kServerInterface) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "auth_parameters_aligned")));
      }
      dialog.EndDialog(ui::id::kCancel);
    });
    dialog.DoModal();
  }
  // Guards the two indexed reads that follow.
  ASSERT_EQ(widest.size(), 2u);
  EXPECT_NE(widest[0], widest[1]) << "the two forms' widest labels differ, and so do their fields' edges";
}

}  // namespace
