// The controller's server queries against the scripted control-protocol peer (the service's
// own listener and logins, with scripted lists), and its version check through the
// notification manager's real warning.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/host_login_data.h"
#include "console/model/network_interface_address.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/server_authentication.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/storage_service/control/control_settings.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/logged_in_peer_test.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

// Scripts list replies on a logged-in peer, calls one controller query and checks what it makes of
// the reply: a number, a filtered list, a map or an error text. Records builds the device and
// target lists, and Plain the login data for queries that log in on their own. Output arguments
// often start with a stale value, so that a result left untouched shows up. The version check
// differs in that it works on a Connection built in the test and is judged by the dialogs in a
// ModalScript.
constexpr char kDevicesLine[] = "list -what:\"devices\"";

// Gives the names ids in list order, starting at id1: Records("DeviceName", {"a", "b"}) yields a
// with DeviceId id1, then b with id2. An empty list yields a reply without fields.
ControlReply Records(const char* field, const std::vector<std::string>& names) {
  ControlReply reply;
  int id = 0;
  for (const std::string& name : names) {
    // The field is wrapped in a string so that its text is compared, not its pointer. A field
    // other than "DeviceName" gets "TargetId" beside it.
    reply.Field(field, name).Field(std::string(field) == "DeviceName" ? "DeviceId" : "TargetId",
                                   "id" + std::to_string(++id));
  }
  return reply;
}

class ServerQueriesTest : public test_support::LoggedInPeerTest {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }

  // The user is fixed as root, so a test varies the password alone.
  HostLoginData Plain(const std::string& password) const {
    HostLoginData login;
    login.name = "root";
    login.secret = password;
    return login;
  }

  ConsoleFrontController controller_;
};

TEST_F(ServerQueriesTest, TheHighestNumberAfterTheNamePrefix) {
  struct Case {
    std::vector<std::string> names;
    const char* prefix;
    // The numbers are compared by value, so 12 beats 1. Zero stands both for no name with the
    // prefix and for a name with no digits after it.
    unsigned highest;
  } cases[] = {
      {{"Vorlanset1", "Vorlanset12", "Duplane3"}, "Vorlanset", 12},
      {{"Vorlanset1", "Vorlanset12", "Duplane3"}, "Duplane", 3},
      {{"Vorlanset1", "Vorlanset12", "Duplane3"}, "vorlanset", 0},  // the prefix is case-sensitive
      {{"Vorlanset"}, "Vorlanset", 0},
      {{}, "Vorlanset", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // Scripting the same prefix again replaces the earlier reply, so each case sees its own list.
    peer_.Reply(ScriptedControlPeer::Match::kPrefix, kDevicesLine, Records("DeviceName", c.names));
    EXPECT_EQ(controller_.GetMaxDeviceNameNumber(host_, c.prefix, 0), c.highest);
  }
}

TEST_F(ServerQueriesTest, FiltersTakeTheFirstMatchDevicesByExactNameTargetsIgnoringCase) {
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kDevicesLine,
              Records("DeviceName", {"disk1", "disk2", "disk2", "Disk3"}));
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"targets\"",
              Records("TargetName", {"iqn.a:one", "iqn.a:Two", "iqn.a:two"}));
  // An empty name means no filter: all four devices come back, the repeated name included.
  EXPECT_EQ(controller_.GetDevices(host_, 0, "").size(), 4u);
  // "disk2" is at the second and third place; the id shows that the second was taken.
  const auto twice = controller_.GetDevices(host_, 0, "disk2");
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(twice[0]->GetDeviceId(), "id2");
  EXPECT_TRUE(controller_.GetDevices(host_, 0, "disk3").empty());
  // Both "iqn.a:Two" and "iqn.a:two" match when case is ignored, and the earlier spelling is the
  // one returned.
  const auto target = controller_.GetTargets(host_, 0, "IQN.A:TWO");
  ASSERT_EQ(target.size(), 1u);
  EXPECT_EQ(target[0]->GetName(), "iqn.a:Two");

  // A refused list gives an empty result, which a caller cannot tell from a server without
  // devices.
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, kDevicesLine, ControlReply::Failure(201, "Failed"));
  EXPECT_TRUE(controller_.GetDevices(host_, 0, "").empty());
}

TEST_F(ServerQueriesTest, TestHostConnectionTellsALoginFromNoServerAndARefusedLogin) {
  // Starts at -1, a value none of the outcomes uses, so the 0 below proves that success writes it
  // too. The codes are 0 for a login, 1 for no server and 2 for a refused login.
  int failure = -1;
  EXPECT_TRUE(controller_.TestHostConnection(host_, Plain(peer_.password()), failure));
  EXPECT_EQ(failure, 0);
  EXPECT_FALSE(controller_.TestHostConnection(host_, Plain("wrong"), failure));
  EXPECT_EQ(failure, 2);
  // A second peer is started only to obtain a port and then stopped, which leaves an address where
  // nothing listens.
  ScriptedControlPeer gone;
  std::string error;
  ASSERT_TRUE(gone.Start(&error)) << error;
  const HostID nothing(gone.address(), std::to_string(gone.control_port()));
  gone.Stop();
  EXPECT_FALSE(controller_.TestHostConnection(nothing, Plain("x"), failure));
  EXPECT_EQ(failure, 1);
  // The main connection still serves after the temporary channels came and went.
  CLVResponse response;
  EXPECT_EQ(LumivaneFacade::GetListTargets(host_, &response, 0), 0);
}

TEST_F(ServerQueriesTest, InterfacesNeedTheLoginButNotTheCommand) {
  // The stale entry shows that the map is emptied even when the login fails.
  std::map<std::string, NetworkInterfaceAddress> interfaces{{"stale", {}}};
  const HostLoginData wrong = Plain("wrong");
  EXPECT_FALSE(controller_.GetHostNetworkInterfaces(host_, &wrong, interfaces));
  EXPECT_TRUE(interfaces.empty());
  // The peer knows no interface list: the login held, so the answer is true and empty.
  const HostLoginData right = Plain(peer_.password());
  EXPECT_TRUE(controller_.GetHostNetworkInterfaces(host_, &right, interfaces));
  EXPECT_TRUE(interfaces.empty());
  // An address field begins a new entry. The second entry has no mask, so its mask must stay empty
  // and not take over the first one's; three entries with two distinct addresses leave two in the
  // map.
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"interfaces\"",
              ControlReply::Ok()
                  .Field("address", "10.0.0.1").Field("mask", "255.0.0.0").Field("port", "3260")
                  .Field("address", "10.0.0.2").Field("port", "3261")
                  .Field("address", "10.0.0.1").Field("mask", "255.255.0.0").Field("port", "3262"));
  // Null login data is accepted here, with the fixture's connection already logged in.
  EXPECT_TRUE(controller_.GetHostNetworkInterfaces(host_, nullptr, interfaces));
  ASSERT_EQ(interfaces.size(), 2u);
  EXPECT_EQ(interfaces["10.0.0.1"].mask, "255.255.0.0") << "the later entry replaces the earlier";
  EXPECT_EQ(interfaces["10.0.0.1"].port, "3262");
  EXPECT_EQ(interfaces["10.0.0.2"].mask, "");
  // No number was in the reply, so the field keeps -1.
  EXPECT_EQ(interfaces["10.0.0.2"].number, -1);
}

TEST_F(ServerQueriesTest, SendCommandToHostGivesTheDescriptionOrTheLostConnection) {
  std::string error;
  // The command is passed as XML but reaches the peer as the plain line "nop", which is what the
  // exact match is set on.
  peer_.Reply(ScriptedControlPeer::Match::kExact, "nop", ControlReply::Ok());
  EXPECT_TRUE(controller_.SendCommandToHost(host_.GetValueText(), "<cmd name=\"nop\"/>", "", "", error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(controller_.SendCommandToHost(host_.GetValueText(), "<cmd name=\"noSuchCommand\"/>", "", "", error));
  // For a command the peer does not know, the description handed back is the command's own name.
  EXPECT_EQ(error, "noSuchCommand");
  // Nobody logged in to this server, so the call fails with the connection text and not with a
  // reply's description.
  const HostID other("127.0.0.1", "1");
  EXPECT_FALSE(controller_.SendCommandToHost(other.GetValueText(), "<cmd name=\"nop\"/>", "", "", error));
  EXPECT_EQ(error, "Connection lost");
}

// A plug-in's command text is one command line: a line break or a NUL in it would send a
// second command, whose reply the next command of the connection would then read as its own.
TEST_F(ServerQueriesTest, SendCommandToHostSendsNoTextThatHoldsASecondLine) {
  peer_.Reply(ScriptedControlPeer::Match::kExact, "nop", ControlReply::Ok());
  // "second" has a failure scripted, so if it did go out, its reply would turn up as the error of
  // the next "nop".
  peer_.Reply(ScriptedControlPeer::Match::kExact, "second", ControlReply::Failure(201, "second"));
  // The NUL case passes its length, 3 + 1 + 6 = 10; without it the string would end at the NUL and
  // be a valid "nop".
  for (const std::string& text :
       {std::string("nop\r\nsecond"), std::string("nop\nsecond"), std::string("nop\rsecond"),
        std::string("nop\0second", 10), std::string("<cmd name=\"nop\"/>\r\nsecond")}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(controller_.SendCommandToHost(host_.GetValueText(), text, "", "", error));
    // The error must name the reason, which tells a refusal by the console from a failure reply of
    // the peer.
    EXPECT_NE(error.find("line break or a NUL"), std::string::npos) << error;
    EXPECT_EQ(peer_.CountLines("second"), 0u);
    // The connection still reads each reply as that of its own command.
    EXPECT_TRUE(controller_.SendCommandToHost(host_.GetValueText(), "<cmd name=\"nop\"/>", "", "",
                                              error))
        << error;
  }
}

TEST_F(ServerQueriesTest, DeviceNamesOfAnEmptyTypeAskNoServer) {
  // Answers "yes" to whatever parameter is asked for, so the empty result below cannot come from a
  // missing parameter.
  class Parameters : public IParameters {
   public:
    std::string GetParameter(const std::string&) const override { return "yes"; }
    int GetParameterCount() const override { return 0; }
    void GetParameterAt(int, std::string&, std::string&) const override {}
    std::string GetParameterName(int) const override { return {}; }
  } parameters;
  // Logging in already produced lines, so the count is compared with its value before the call,
  // not with zero.
  const std::size_t before = peer_.Lines().size();
  std::vector<std::string> names{"stale"};
  controller_.GetDeviceNamesOfType("", parameters, names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(peer_.Lines().size(), before);
}

// The console is 8.0: only a server of another major or minor version is warned about.
TEST_F(ServerQueriesTest, VersionCheckWarnsOnlyForAnotherVersion) {
  struct Case {
    std::string identification;
    const char* serverVersion;  // null: no warning
  } cases[] = {
      {" Lumivane Storage Service v8.0.2.1 (Build 1, , Linux)", nullptr},
      {" Lumivane Storage Service v8.1.0.1 (Build 1, , Linux)", "8.1"},
      {" Lumivane Storage Service v7.0.0.1 (Build 1, , Linux)", "7.0"},
      // A connection without an identification holds the default product and its version.
      {"", "5.0"},
      {storage_service::control::ControlSettings().greeting.substr(3), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identification);
    // The connection is built directly from the identification and is not put in the store, so no
    // server has to run these versions.
    Connection connection(host_, {}, "root", LumivaneProductDescriptor::ParseIdentification(c.identification), false);
    // A new script per case starts with no dialogs recorded, so the counts do not add up across
    // cases.
    ui::testing::ModalScript script;
    ui::testing::TaskDialogAnswer ok;
    ok.button = 1;
    // An answer is queued only where a warning is expected.
    if (c.serverVersion != nullptr) script.AnswerTaskDialog(ok);
    controller_.CheckConsoleVersion(connection);
    if (c.serverVersion == nullptr) {
      // The message reads element 0, which is evaluated only when the check fails, and then the
      // list has an element.
      EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
      continue;
    }
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.task_dialogs_shown()[0].content,
              std::string("Version mistmatch, install corresponding Version of Management Console\r\n"
                          "Console Version 8.0.\r\nLumivane Version ")
                  .append(c.serverVersion));
  }
}

}  // namespace
