// A server's control settings and a device's restore mode through the controller: what each
// mode sends (against the scripted peer's record), and what a real node then takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/controller/tests/scripted_server.h"
#include "console/controller/tests/scripted_server_test.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/server_control_interface.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

// Has to be the same text as the controller's own "unchanged" constant, which is local to its
// source file and cannot be shared.
constexpr char kPlaceholder[] = "********************";

class ScriptedServerControl : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    // The one prefix accepts every setting, so a sequence runs to its end unless a test registers
    // a refusal for one of its commands.
    peer_.Reply(Match::kPrefix, "srvctrl -set:", ControlReply::Ok());
  }
};

// The order matters as much as the content, because the controller stops at the first refusal: the
// mode always goes first, a name before its secret.
TEST_F(ScriptedServerControl, EachModeSendsItsCommandsInOrder) {
  struct Case {
    const char* name;
    int mode;
    std::vector<std::string> texts;  // name, secret, peer name, peer secret
    std::vector<std::string> lines;
  };
  // Anonymous mode ignores the texts it is given and sends an empty login and password. In the
  // other modes an empty text means no command: mode 1 with no name and "newpassword1" sends the
  // mode and the password only. The row of stars is held back as a password but sent as a CHAP
  // secret. Mode 4 is outside 0 to 3 and returns before any step is built.
  const Case cases[] = {
      {"anonymous", 0, {"n", "s", "p", "q"},
       {R"(srvctrl -set:AuthMode -value:"simple")", R"(srvctrl -set:Login -value:"")",
        R"(srvctrl -set:Password -value:"")"}},
      {"basic, password unchanged", 1, {"admin", kPlaceholder, "", ""},
       {R"(srvctrl -set:AuthMode -value:"simple")", R"(srvctrl -set:Login -value:"admin")"}},
      {"basic, new password", 1, {"", "newpassword1", "", ""},
       {R"(srvctrl -set:AuthMode -value:"simple")", R"(srvctrl -set:Password -value:"newpassword1")"}},
      {"CHAP ignores the peer", 2, {"c", "chapsecret12", "p", "peersecret12"},
       {R"(srvctrl -set:AuthMode -value:"chap")", R"(srvctrl -set:CHAPServerName -value:"c")",
        R"(srvctrl -set:CHAPServerSecret -value:"chapsecret12")"}},
      {"a CHAP secret of stars is a secret", 2, {"", kPlaceholder, "", ""},
       {R"(srvctrl -set:AuthMode -value:"chap")", std::string(R"(srvctrl -set:CHAPServerSecret -value:")") + kPlaceholder + "\""}},
      {"mutual CHAP", 3, {"c", "chapsecret12", "p", "peersecret12"},
       {R"(srvctrl -set:AuthMode -value:"chap")", R"(srvctrl -set:CHAPServerName -value:"c")",
        R"(srvctrl -set:CHAPServerSecret -value:"chapsecret12")", R"(srvctrl -set:CHAPClientName -value:"p")",
        R"(srvctrl -set:CHAPClientSecret -value:"peersecret12")"}},
      {"no such mode", 4, {"c", "chapsecret12", "p", "peersecret12"}, {}},
  };
  for (const Case& c : cases) {
    // The peer's record runs on through all the cases, so each one is compared with only the lines
    // added after this point.
    const size_t before = Sent("srvctrl -set:").size();
    controller_.SetServerControlAuthentication(host_, c.mode, c.texts[0], c.texts[1], c.texts[2], c.texts[3]);
    const std::vector<std::string> all = Sent("srvctrl -set:");
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.lines) << c.name;
  }
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(ScriptedServerControl, TheFirstRefusalEndsTheChangeAndIsShown) {
  // Of the five commands of mutual CHAP the first is taken and the second refused; the refused one
  // is still in the peer's record, and the other three must not be.
  peer_.Reply(Match::kPrefix, "srvctrl -set:CHAPServerName", RefusedReply("the name is taken"));
  controller_.SetServerControlAuthentication(host_, 3, "c", "chapsecret12", "p", "peersecret12");
  EXPECT_EQ(Sent("srvctrl -set:"), (std::vector<std::string>{R"(srvctrl -set:AuthMode -value:"chap")",
                                                             R"(srvctrl -set:CHAPServerName -value:"c")"}));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "The Server did not take the Management Interface setting");
  EXPECT_EQ(script_.task_dialogs_shown()[0].expanded_information, "the name is taken");
}

// A value the line cannot carry is refused before it is sent, which is no lost connection:
// the refusal is shown and ends the change, and the console stays connected (a disconnect
// after an accepted "chap" mode would leave it to log in again with what the server now
// refuses, and never say why).
TEST_F(ScriptedServerControl, AValueRefusedUnsentIsShownAndTheServerStaysConnected) {
  // The test checks that the state stays 0, so it has to be 0 to begin with.
  GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
  struct Case {
    const char* name;
    int mode;
    std::vector<std::string> texts;  // name, secret, peer name, peer secret
    // How many commands reach the peer before the bad value. For the secret with a quote these are
    // the mode and the name, so 2; for the peer secret with a line break the mode, name, secret
    // and peer name, so 4.
    std::size_t sent;
  };
  const Case cases[] = {
      {"a CHAP secret with a double quote", 2, {"c", "chap\"secret12", "", ""}, 2},
      {"a peer secret with a line break", 3, {"c", "chapsecret12", "p", "peer\nsecret12"}, 4},
  };
  for (const Case& c : cases) {
    const size_t before = Sent("srvctrl -set:").size();
    const size_t shown = script_.task_dialogs_shown().size();
    controller_.SetServerControlAuthentication(host_, c.mode, c.texts[0], c.texts[1], c.texts[2], c.texts[3]);
    EXPECT_EQ(Sent("srvctrl -set:").size() - before, c.sent) << c.name;
    // Exactly one dialog for each case: the first refusal ends the loop over the steps, so later
    // ones cannot add their own.
    ASSERT_EQ(script_.task_dialogs_shown().size() - shown, 1u) << c.name;
    EXPECT_EQ(script_.task_dialogs_shown().back().content, "The Server did not take the Management Interface setting")
        << c.name;
    EXPECT_NE(script_.task_dialogs_shown().back().expanded_information.find("is not sent"), std::string::npos)
        << c.name << ": " << script_.task_dialogs_shown().back().expanded_information;
    EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 0) << c.name << ": still connected";
  }
  // The address is sent before the port, so its refusal also keeps the valid port from being sent.
  controller_.SetServerControlInterface(host_, "127.0.0.2\"", "3300");
  EXPECT_EQ(GetConnectionsStorage().FindConnection(host_)->GetState(), 0) << "an address refused unsent";
}

TEST_F(ScriptedServerControl, AnInterfaceSendsOnlyWhatChanged) {
  controller_.SetServerControlInterface(host_, "", "3300");
  // With both texts empty there are no steps, and nothing goes to the server.
  controller_.SetServerControlInterface(host_, "", "");
  controller_.SetServerControlInterface(host_, "127.0.0.2", "3301");
  // Three lines for three calls: one for the port alone, none for the empty call, then address
  // before port for the last.
  EXPECT_EQ(Sent("srvctrl -set:"), (std::vector<std::string>{R"(srvctrl -set:InterfacePort -value:"3300")",
                                                             R"(srvctrl -set:Interface -value:"127.0.0.2")",
                                                             R"(srvctrl -set:InterfacePort -value:"3301")"}));
  // A server the store does not hold gets nothing.
  GetConnectionsStorage().RemoveConnection(host_);
  controller_.SetServerControlAuthentication(host_, 0, "", "", "", "");
  EXPECT_EQ(Sent("srvctrl -set:").size(), 3u);
}

TEST_F(ScriptedServerControl, RestoreModeShowsAtOnceOrShowsTheRefusal) {
  struct Case {
    const char* name;
    ControlReply reply;
    // The mode the device must show afterwards. It starts at 1, and a successful switch forces it
    // to 8 without waiting for a refresh.
    int mode;
    bool shown;
    const char* details;
  };
  const Case cases[] = {
      {"taken", ControlReply::Ok(), 8, false, ""},
      {"refused", RefusedReply("the device is busy"), 1, true, "the device is busy"},
      // A 200 reply whose field tells of a failure, as a device plug-in refuses: no success.
      {"OK but not succeeded", ControlReply::Ok().Field("servicemode", "Failed: the device is busy"), 1, true,
       "Failed: the device is busy"},
  };
  for (const Case& c : cases) {
    peer_.Reply(Match::kPrefix, "servicemode", c.reply);
    // A device made by hand is enough, as the switch needs only a device that is not null and a
    // server the storage knows. It also keeps one case from changing the device of the next.
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", "dev1");
    device->SetParameter("DeviceName", "Disk1");
    device->SetParameter("mode", "1");
    const size_t shown = script_.task_dialogs_shown().size();
    controller_.SwitchDeviceToServiceMode(host_, device);
    // The command being the last line also shows that no refresh was sent after it.
    EXPECT_EQ(peer_.Lines().back(), R"(servicemode -device:"dev1")") << c.name;
    EXPECT_EQ(device->GetMode(), c.mode) << c.name;
    // The raw parameter must follow the mode, or the two would disagree until the next refresh.
    EXPECT_EQ(device->GetParameter("mode"), c.mode == 8 ? "8" : "1") << c.name;
    ASSERT_EQ(script_.task_dialogs_shown().size() - shown, c.shown ? 1u : 0u) << c.name;
    if (c.shown) {
      EXPECT_EQ(script_.task_dialogs_shown().back().content, "Switching to Restore Mode failed for device Disk1");
      EXPECT_EQ(script_.task_dialogs_shown().back().expanded_information, c.details) << c.name;
    }
  }
}

// Against a whole node: the settings take effect at the next login.
class NodeServerControl : public LoggedInNodeTest {
 protected:
  // Gives the server's reply code: 200 for a login that is taken, 104 for one that is refused. It
  // uses a channel of its own, so the console's session is left as it was.
  int LogInWith(const std::string& name, const std::string& password) {
    return console_testing::LoginCodeOnOwnChannel(host_, name, password);
  }
  // Whether a new channel logs in with these texts as the console's CHAP login presents them:
  // mutual CHAP, which also checks the server's proof, when a peer name is given.
  bool LogsInWithChap(const CHAPAuthenticationDescriptor& chap) {
    CLVResponse reply;
    unsigned channel = 0;
    if (LumivaneFacade::OpenChannel(host_, &reply, &channel) != 0) return false;
    // Both conditions are needed: the call returning 0 says only that an answer arrived, and the
    // reply says whether the login was taken.
    const bool loggedIn = LumivaneFacade::LoginChap(host_, &reply, chap.GetLocalName(), chap.GetLocalSecret(),
                                                    chap.GetPeerName(), chap.GetPeerSecret(), false, channel) == 0 &&
                          reply.IsOK();
    // Logs off after a refused login as well, so that no channel stays open. This overwrites
    // reply, which is why the result was worked out before.
    LumivaneFacade::Logoff(host_, &reply, channel);
    return loggedIn;
  }
  // The local pair becomes the name and secret, the peer pair the ones used for mutual CHAP. In
  // mode 2 the controller ignores the peer pair.
  void SetChap(int mode, const CHAPAuthenticationDescriptor& chap) {
    controller_.SetServerControlAuthentication(host_, mode, chap.GetLocalName(), chap.GetLocalSecret(),
                                               chap.GetPeerName(), chap.GetPeerSecret());
  }
  // Until a test changes the CHAP credentials, the node takes the root login and its password as
  // the CHAP pair too.
  CHAPAuthenticationDescriptor FirstChapLogin() const { return {"root", password_, "", ""}; }
};

TEST_F(NodeServerControl, ANewPasswordAndChapModeTakeEffectAtTheNextLogin) {
  // The empty name is skipped, so the login stays "root" and only the password changes.
  controller_.SetServerControlAuthentication(host_, 1, "", "newpassword1", "", "");
  EXPECT_EQ(LogInWith("root", password_), 104);
  EXPECT_EQ(LogInWith("root", "newpassword1"), 200);

  SetChap(ServerControlInterface::kAuthChap, {"service", "servicesecret1", "", ""});
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  // The password is still the right one; it is refused because the mode no longer allows a plain
  // login.
  EXPECT_EQ(LogInWith("root", "newpassword1"), 104) << "CHAP only";
  EXPECT_TRUE(LogsInWithChap({"service", "servicesecret1", "", ""}));
  // The session opened before these changes still gets answers; the new settings apply to logins
  // only.
  ASSERT_TRUE(controller_.RefreshControlAuthentication(host_));
  CLVResponse mode;
  ASSERT_EQ(LumivaneFacade::GetSrvCtrlAuthMode(host_, &mode), 0);
  EXPECT_EQ(mode.GetParam("Value"), "chap");
}

// CHAP credentials changed through the console are the ones its next CHAP login presents, and
// in mutual CHAP also the ones it holds the server's proof to: the new ones log in, the ones
// before are refused, and the server reads back in the mode it was given, with texts that log in.
TEST_F(NodeServerControl, ChapCredentialsSetThroughTheConsoleAreTheOnesItsLoginPresents) {
  struct Login {
    const char* name;
    CHAPAuthenticationDescriptor chap;
    // Whether the login must succeed once the case's credentials have been set.
    bool loggedIn;
  };
  struct Case {
    const char* name;
    int mode;
    CHAPAuthenticationDescriptor given;
    std::vector<Login> logins;
  };
  const CHAPAuthenticationDescriptor oneWay("console", "consolesecret1", "", "");
  const CHAPAuthenticationDescriptor mutual("console2", "consolesecret2", "array", "arraysecret12");
  // The order of the rows matters: "the pair before" in the second is the pair the first one set.
  // A login that gives no peer succeeds even in mutual mode, since it asks for no proof from the
  // server. With a wrong peer name or secret the user's own pair is right, yet the login must
  // fail.
  const Case cases[] = {
      {"one-way CHAP", ServerControlInterface::kAuthChap, oneWay,
       {{"the new pair", oneWay, true}, {"the first start's pair", FirstChapLogin(), false}}},
      {"mutual CHAP", ServerControlInterface::kAuthMutualChap, mutual,
       {{"the new pairs", mutual, true},
        {"the new pair one-way", {"console2", "consolesecret2", "", ""}, true},
        {"a server proving another secret", {"console2", "consolesecret2", "array", "othersecret12"}, false},
        {"a server under another name", {"console2", "consolesecret2", "other", "arraysecret12"}, false},
        {"the pair before", oneWay, false},
        {"the first start's pair", FirstChapLogin(), false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetChap(c.mode, c.given);
    EXPECT_TRUE(script_.task_dialogs_shown().empty());
    for (const Login& login : c.logins) EXPECT_EQ(LogsInWithChap(login.chap), login.loggedIn) << login.name;
    ASSERT_TRUE(controller_.RefreshControlAuthentication(host_));
    // Taken after the refresh, so that it holds what the server reported and not what the console
    // sent.
    const ServerControlInterface& control = *connection_->GetControlInterface();
    EXPECT_EQ(control.GetAuthMode(), c.mode);
    EXPECT_EQ(control.GetCHAPDescriptor().GetLocalName(), c.given.GetLocalName());
    // For one-way CHAP both sides are empty: no peer name may appear that was not set.
    EXPECT_EQ(control.GetCHAPDescriptor().GetPeerName(), c.given.GetPeerName());
    // A secret that came back altered or missing would fail here, although the names above match.
    EXPECT_TRUE(LogsInWithChap(control.GetCHAPDescriptor())) << "with what the server reads back";
  }
}

TEST_F(NodeServerControl, ARefusedSecretAfterAnAcceptedChapModeStopsAndIsShown) {
  // "short" has 5 characters, under the 12 that the refusal speaks of. The chap mode and the name
  // have been accepted by then; the peer name and peer secret come after the refusal.
  controller_.SetServerControlAuthentication(host_, 3, "service", "short", "peer", "peersecret12");
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "The Server did not take the Management Interface setting");
  EXPECT_NE(script_.task_dialogs_shown()[0].expanded_information.find("12 characters"), std::string::npos);
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::GetSrvCtrlCHAPClientName(host_, &reply), 0);
  // Checking the parameter's name makes the empty value below mean that the setting is empty, and
  // not that some other reply was read.
  EXPECT_EQ(reply.GetParam("Name"), "CtlAuthClientName");
  EXPECT_EQ(reply.GetParam("Value"), "") << "nothing after the refusal was sent";
}

// A login text the server could not read before a login (it ends a connection that sends that
// many bytes unlogged) is refused and shown: the login that worked still works.
TEST_F(NodeServerControl, ALoginTextTooLongToBeSentBeforeALoginIsRefused) {
  const std::string tooLong(10000, 'x');
  struct Case {
    const char* name;
    int mode;
    std::vector<std::string> texts;  // name, secret, peer name, peer secret
    bool chap;                       // the login that still works
  };
  // In each row the mode command is taken before the long text is refused. The CHAP row therefore
  // leaves the server in chap mode, but its secret, which follows the name, is never sent, so the
  // pair of the first start still holds.
  const Case cases[] = {
      {"a password", 1, {"", tooLong, "", ""}, false},
      {"a login name", 1, {tooLong, "", "", ""}, false},
      {"a CHAP name", 2, {tooLong, "servicesecret1", "", ""}, true},
  };
  for (const Case& c : cases) {
    const size_t shown = script_.task_dialogs_shown().size();
    controller_.SetServerControlAuthentication(host_, c.mode, c.texts[0], c.texts[1], c.texts[2], c.texts[3]);
    ASSERT_EQ(script_.task_dialogs_shown().size() - shown, 1u) << c.name;
    EXPECT_NE(script_.task_dialogs_shown().back().expanded_information.find("bytes long"), std::string::npos)
        << c.name << ": " << script_.task_dialogs_shown().back().expanded_information;
    // The comparison with 200 binds tighter than the conditional, so it belongs to the password
    // branch alone; the CHAP branch already gives a bool.
    EXPECT_TRUE(c.chap ? LogsInWithChap(FirstChapLogin()) : LogInWith("root", password_) == 200) << c.name;
  }
}

}  // namespace
