// The wait dialogs that talk to a server, against the scripted control peer on loopback: the
// login dialog with the service's own plain and CHAP logins, and the dialog over a server-side
// operation following "GetOperationState" replies to each final state, also when its run is
// ended from outside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "console/controller/wait_dialogs/wait_dialog_realtime.h"
#include "console/controller/wait_dialogs/wait_login_dialog.h"
#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/logs/dialog_realtime.h"
#include "control_client/response.h"
#include "platform/os/clock.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/temporary_folder.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// The two requests the peer is scripted on, both for operation op7. They are matched exactly, so
// the quotes and the option names have to agree with what the client sends.
constexpr char kStateLine[] = R"(control Vorlanset -GetOperationState:"op7")";
constexpr char kCancelLine[] = R"(control Vorlanset -OperationCancel:"op7")";

class ServerWaits : public ::testing::Test {
 protected:
  // The folder is static so that XDG_CONFIG_HOME names an existing folder for all tests of the
  // suite, not just until this function returns.
  static void SetUpTestSuite() {
    static test_support::TemporaryFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    CLVConnectTransformTo::LoadTable();
  }
  // The peer starts first, because host_ is built from the address and port it listens on.
  void SetUp() override {
    ui::testing::TestApplication();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  // Makes the connection that the operation dialogs send their requests over. The login dialog
  // tests do without it, since logging in is what they examine.
  void Login() {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
  }

  ScriptedControlPeer peer_;
  HostID host_;
};

// Builds CHAP credentials for root; only the secret differs between the accepted and the refused
// case.
SharedPtr<ServerAuthentication> Chap(const std::string& secret) {
  SharedPtr<ServerAuthentication> authentication(new ServerAuthentication());
  authentication->Set(ServerAuthentication::kChap, false, false, "root", secret, "", "");
  return authentication;
}

// Two plain and two CHAP logins, one of each refused. A refused login closes the dialog just as an
// accepted one does, so the outcome is read from HasFailed and the reply, not from the result of
// DoModal.
TEST_F(ServerWaits, TheLoginDialogLogsInPlainlyOrWithChapAndClosesByItself) {
  struct Case {
    const char* what;
    SharedPtr<ServerAuthentication> chap;
    const char* password;
    bool accepted;
  } cases[] = {
      {"plain", {}, "scripted-pw", true},
      {"plain, wrong password", {}, "not-it", false},
      {"CHAP", Chap("scripted-pw"), "", true},
      {"CHAP, wrong secret", Chap("not-it-either"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLVResponse reply;
    // A null chap pointer selects the constructor that takes a user and password; otherwise the
    // one that takes the authentication object is used.
    std::unique_ptr<WaitLoginDialog> dialog =
        c.chap.Get() != nullptr
            ? std::make_unique<WaitLoginDialog>(WaitLoginDialog::kConsoleTimeoutSeconds, nullptr,
                                                host_, &reply, c.chap)
            : std::make_unique<WaitLoginDialog>(WaitLoginDialog::kConsoleTimeoutSeconds, nullptr,
                                                host_, &reply, "root", c.password);
    ui::testing::ModalScript script;
    std::string shown;
    bool cancelEnabled = true;
    // The handler runs while the dialog is open, so it copies what it sees and the checks follow
    // after the run.
    script.AnswerDialog([&](ui::Dialog& opened) {
      shown = dialog->GetShownMarkup(CWaitDlg::kMainTextId);
      cancelEnabled = opened.GetDlgItem(ui::id::kCancel)->IsEnabled();
      opened.Send(ui::msg::kClose);  // ignored while the login runs
    });
    EXPECT_EQ(dialog->DoModal(), ui::id::kOk) << "it ends by itself, never cancelled";
    EXPECT_FALSE(dialog->IsCancelled());
    EXPECT_NE(shown.find("Connecting to Host..."), std::string::npos) << shown;
    EXPECT_FALSE(cancelEnabled);
    const bool loggedIn = !dialog->HasFailed() && reply.IsOK();
    EXPECT_EQ(loggedIn, c.accepted) << reply.GetDescription();
    if (c.accepted) {
      EXPECT_NE(dialog->GetIdentificationText().find("Lumivane Storage Service v"), std::string::npos)
          << dialog->GetIdentificationText();
      EXPECT_EQ(dialog->GetIdentificationText().find("200"), std::string::npos) << "without its code";
    }
    // Drops the connection so that the next case has to log in again; the line counts after the
    // loop rely on it.
    LumivaneFacade::RemoveConnection(host_, 0);
  }
  // The refused logins count too: two plain cases give two login lines and two CHAP cases give two
  // auth lines.
  EXPECT_EQ(peer_.CountLines("login root"), 2u);
  EXPECT_EQ(peer_.CountLines("auth start"), 2u);
  // A server that is gone: the login fails and the dialog still closes by itself.
  peer_.Stop();
  CLVResponse reply;
  WaitLoginDialog gone(WaitLoginDialog::kConsoleTimeoutSeconds, nullptr, host_, &reply, "root", "x");
  ui::testing::ModalScript script;
  // The empty handler leaves the dialog alone, so a run that returns has been ended by the failed
  // login itself.
  script.AnswerDialog([](ui::Dialog&) {});
  EXPECT_EQ(gone.DoModal(), ui::id::kOk);
  EXPECT_TRUE(gone.HasFailed());
}

// OnTick is called directly, so no login is made and no time passes. Half of the 30 second
// time-out takes 150 ticks, which makes a tick a tenth of a second and its step a third of a
// percent.
TEST_F(ServerWaits, TheLoginBarReachesHalfAfterHalfTheTimeOutAndNeverPassesOneHundred) {
  CLVResponse reply;
  WaitLoginDialog dialog(30, nullptr, host_, &reply, "root", "x");
  for (int tick = 0; tick < 150; ++tick) dialog.OnTick();
  EXPECT_NEAR(dialog.GetProgressTotal(), 50.0, 1e-6);
  // With these, 550 ticks have been made, which would add up to about 183 if the total did not
  // stop. The check allows it to pass 100 by less than one step.
  for (int tick = 0; tick < 400; ++tick) dialog.OnTick();
  EXPECT_LT(dialog.GetProgressTotal(), 100.0 + dialog.GetProgressStep());
}

// Builds the reply to a state or cancel request. An empty progress leaves the OperationProgress
// field out altogether instead of sending it empty.
ControlReply OperationState(const char* status, const char* canceled, const char* progress = "") {
  ControlReply reply = ControlReply::Ok().Field("OperationStatus", status).Field("OperationCanceled", canceled);
  if (*progress != '\0') reply.Field("OperationProgress", progress);
  return reply.Field("OperationExceptionNum", "0");
}

// Each reply is final, so one poll ends each wait. The status and cancelled fields together choose
// the state: "0" and "0" is completed, "1" and "1" is cancelled, "2" and "0" is failed on the
// server, while an error reply or a lost connection gives kWaitFailed.
TEST_F(ServerWaits, TheOperationDialogFollowsTheStateRepliesToEachFinalState) {
  struct Case {
    const char* what;
    ControlReply reply;
    bool closes;
    int state;
  } cases[] = {
      {"completed", OperationState("0", "0"), false, kWaitCompleted},
      {"cancelled", OperationState("1", "1"), false, kWaitCancelled},
      {"failed on the server", OperationState("2", "0"), false, kWaitFailedOnServer},
      {"an error reply", ControlReply::Failure(106, "no such operation"), false, kWaitFailed},
      {"a closed connection", OperationState("0", "0"), true, kWaitFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Login();
    peer_.Reply(Match::kExact, kStateLine, c.reply);
    // The peer counts lines over the whole test, so the line to close at is the next one: after
    // four cases the count is 4 and the connection closes at the fifth. The other cases pass 0 and
    // get their reply.
    peer_.CloseAt(Match::kExact, kStateLine, c.closes ? peer_.CountLines(kStateLine) + 1 : 0);
    CWaitDialogRealtime dialog(nullptr, host_, "Vorlanset", "op7", "Vorlanset", 0);
    ui::testing::ModalScript script;
    script.AnswerDialog([](ui::Dialog&) {});  // it closes when the wait reports the end
    dialog.DoModal();
    EXPECT_EQ(dialog.GetState(), c.state);
    // Only completion fills the bar. No reply here carries a progress, so the other final states
    // leave it at its starting 0.
    EXPECT_EQ(dialog.GetShownProgress(), c.state == kWaitCompleted ? 100 : 0);
    EXPECT_EQ(script.dialogs_shown(), std::vector<int>{CWaitDialogRealtime::kTemplateId});
    LumivaneFacade::RemoveConnection(host_, 0);
  }
  // Five cases with one poll each; a larger count would mean that a wait went on after a final
  // reply.
  EXPECT_EQ(peer_.CountLines(kStateLine), 5u) << "the module's state line, found with its id";
}

TEST_F(ServerWaits, EndedFromOutsideTheOperationDialogCancelsTheWaitAndReportsAFinalState) {
  // With a manual clock the wait's pause between polls passes only when the test advances it, so
  // the test needs no real seconds.
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  Login();
  // Status "1" without the cancelled flag means still running, so the wait goes on polling at 40
  // percent until the cancel request is answered with the flag set.
  peer_.Reply(Match::kExact, kStateLine, OperationState("1", "0", "40"));
  peer_.Reply(Match::kExact, kCancelLine, OperationState("1", "1"));
  CWaitDialogRealtime dialog(nullptr, host_, "Vorlanset", "op7", "Vorlanset", 0);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& opened) {
    // The progress reaches the bar as a posted message, so the handler has to pump messages until
    // it has been handled.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return dialog.GetShownProgress() == 40; }));
    // EndDialog goes round OnCancel, so nobody has asked the wait to cancel yet; DoModal finds it
    // still running, asks it and waits for it.
    opened.EndDialog(ui::id::kCancel);  // as when its owner goes
  });
  // The wait pauses a second between its polls, until one of them is the cancel.
  std::thread pause([&] {
    for (size_t polls = 1; peer_.CountLines(kCancelLine) == 0; ++polls) {
      clock.AwaitBlockedWaiters(1);
      clock.Advance(1000);
      peer_.WaitForLines("control Vorlanset", polls + 1, 10000);
    }
  });
  EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
  pause.join();
  EXPECT_EQ(dialog.GetState(), kWaitCancelled);
  // The cancel reply has no progress field, so the last value reported stays.
  EXPECT_EQ(dialog.GetProgress(), 40);
  EXPECT_EQ(peer_.CountLines(kCancelLine), 1u);
}

// The counterpart of the run ended from outside: here the Cancel button is pressed, which goes
// through OnCancel and leaves the dialog open.
TEST_F(ServerWaits, CancelOnlyAsksTheWaitToCancelUntilItReportsTheEnd) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  Login();
  peer_.Reply(Match::kExact, kStateLine, OperationState("1", "0", "10"));
  peer_.Reply(Match::kExact, kCancelLine, OperationState("1", "1"));
  CWaitDialogRealtime dialog(nullptr, host_, "Vorlanset", "op7", "Vorlanset", 0);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& opened) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return dialog.GetShownProgress() == 10; }));
    EXPECT_TRUE(opened.PressButton(ui::id::kCancel));
    EXPECT_TRUE(ui::Window::IsWindow(opened.handle())) << "open until the wait ends";
    // The wait has to be asleep before the clock moves, or the advance would come too early to end
    // its pause.
    clock.AwaitBlockedWaiters(1);
    clock.Advance(1000);  // the next poll sends the cancel; the reply ends the wait
  });
  // The result is kOk although the user cancelled, since Show ends the dialog the same way for
  // each final state; the cancel is seen in GetState only.
  EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_EQ(dialog.GetState(), kWaitCancelled);
}

}  // namespace
