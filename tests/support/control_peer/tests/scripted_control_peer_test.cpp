// The scripted peer through the real client: plain and CHAP logins against the service's own
// login commands, line rules with their replies, a connection closed unanswered at the n-th
// matching line, the unknown-command reply for the rest, and the record of every line.
#include "tests/support/control_peer/scripted_control_peer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/storage_nodes.h"

namespace test_support {
namespace {

using storage_service::control::ControlReply;
using Match = ScriptedControlPeer::Match;

class ScriptedControlPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLVConnectTransformTo::LoadTable();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    LumivaneFacade::Initialise(Profile::kConsole);
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  void Login() {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  // Sends `xml` (a command the transform table turns into a line); the facade's result.
  int Send(const std::string& xml, CLVResponse* response) {
    return LumivaneFacade::SendCommand(host_, response, xml);
  }
  static std::string Nop() { return LVCommandBuilder("NOP").GetXml(); }
  // "get <name>".
  static std::string Option(const std::string& name) {
    LVCommandBuilder command("getSrvOptionsParam");
    command.AddParam("paramName", name);
    return command.GetXml();
  }

  ScriptedControlPeer peer_;
  HostID host_;
};

TEST_F(ScriptedControlPeerTest, PlainAndChapLoginsAreTheServicesOwn) {
  struct Case {
    const char* what;
    bool chap;
    const char* secret;
    bool accepted;
  } cases[] = {
      {"plain, right password", false, "scripted-pw", true},
      {"plain, wrong password", false, "wrong-pw", false},
      {"CHAP, right secret", true, "scripted-pw", true},
      {"CHAP, wrong secret", true, "wrong-secret", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLVResponse response;
    const int sent = c.chap ? LumivaneFacade::LoginChap(host_, &response, "root", c.secret, "", "", false)
                            : LumivaneFacade::Login(host_, &response, "root", c.secret);
    EXPECT_EQ(sent == 0 && response.IsOK(), c.accepted) << response.GetDescription();
    LumivaneFacade::RemoveConnection(host_, 0);
  }
}

TEST_F(ScriptedControlPeerTest, RulesAnswerExactAndPrefixLinesAndTheRestIsUnknown) {
  peer_.Reply(Match::kExact, "get alpha", ControlReply::Ok().Field("Value", "exact"));
  peer_.Reply(Match::kPrefix, "get al", ControlReply::Ok().Field("Value", "short prefix"));
  peer_.Reply(Match::kPrefix, "get", ControlReply::Ok().Field("Value", "shortest prefix"));
  peer_.Reply(Match::kPrefix, "get alp", ControlReply::Ok().Field("Value", "long prefix"));
  Login();
  struct Case {
    const char* option;
    bool ok;
    const char* value;
  } cases[] = {
      {"alpha", true, "exact"},
      {"alphabet", true, "long prefix"},
      {"also", true, "short prefix"},
      {"beta", true, "shortest prefix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    CLVResponse response;
    ASSERT_EQ(Send(Option(c.option), &response), 0);
    EXPECT_EQ(response.IsOK(), c.ok);
    EXPECT_EQ(response.GetParam("Value"), c.value);
  }
  // A later rule for the same text replaces the earlier reply.
  peer_.Reply(Match::kExact, "get alpha", ControlReply::Failure(106, "changed"));
  CLVResponse changed;
  ASSERT_EQ(Send(Option("alpha"), &changed), 0);
  EXPECT_FALSE(changed.IsOK());
  // No rule: the service's unknown-command reply.
  CLVResponse unknown;
  ASSERT_EQ(Send(LVCommandBuilder("getListenPorts").GetXml(), &unknown), 0);
  EXPECT_FALSE(unknown.IsOK());
  EXPECT_EQ(unknown.GetCode(), 101) << unknown.GetDescription();
}

TEST_F(ScriptedControlPeerTest, TheNthMatchingLineClosesTheConnectionUnanswered) {
  peer_.Reply(Match::kPrefix, "get", ControlReply::Ok().Field("Value", "v"));
  peer_.CloseAt(Match::kPrefix, "get", 3);
  Login();
  std::vector<int> results;
  for (int i = 0; i < 4; ++i) {
    CLVResponse response;
    results.push_back(Send(Option("x"), &response));
    if (results.back() != 0) {
      LumivaneFacade::RemoveConnection(host_, 0);
      Login();
    }
  }
  EXPECT_EQ(results, (std::vector<int>{0, 0, LumivaneFacade::kResponseFailed, 0}));
  EXPECT_EQ(peer_.CountLines("get x"), 4u) << "the closing line is recorded too";
}

TEST_F(ScriptedControlPeerTest, EveryLineIsRecordedInOrderAndRulesWaitForTheLogin) {
  peer_.Reply(Match::kPrefix, "nop", ControlReply::Failure(106, "scripted"));
  CLVResponse early;
  ASSERT_EQ(LumivaneFacade::Connect(host_, &early), 0);
  ASSERT_EQ(Send(Nop(), &early), 0);
  EXPECT_EQ(early.GetCode(), 209) << "before the login no rule answers: " << early.GetDescription();
  Login();
  CLVResponse late;
  ASSERT_EQ(Send(Nop(), &late), 0);
  EXPECT_EQ(late.GetCode(), 106) << "the rule's reply";
  const std::vector<std::string> lines = peer_.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "nop");
  EXPECT_EQ(lines[1].rfind("login root ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "nop");
}

TEST(ScriptedControlPeerNodesTest, PeersRunSideBySideOnTheirOwnAddressesWithStandardPorts) {
  ScriptedControlPeer first(ControlPeerOptions::OnNode(1));
  ScriptedControlPeer second(ControlPeerOptions::OnNode(2));
  std::string error;
  ASSERT_TRUE(first.Start(&error)) << error;
  ASSERT_TRUE(second.Start(&error)) << error;
  EXPECT_EQ(first.address(), StorageNodes::AddressOf(1));
  EXPECT_EQ(second.address(), StorageNodes::AddressOf(2));
  EXPECT_EQ(first.control_port(), 3261);
  EXPECT_EQ(second.service_port(), 3262);
  second.Reply(Match::kExact, "nop", ControlReply::Ok().Field("Who", "second"));
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kConsole);
  for (ScriptedControlPeer* peer : {&first, &second}) {
    const HostID host(peer->address(), "3261");
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", peer->password()), 0);
    ASSERT_EQ(LumivaneFacade::SendCommand(host, &response, LVCommandBuilder("NOP").GetXml()), 0);
    EXPECT_EQ(response.GetParam("Who"), peer == &second ? "second" : "");
  }
  LumivaneFacade::Shutdown();
  EXPECT_EQ(first.CountLines("nop"), 1u);
  EXPECT_EQ(second.CountLines("nop"), 1u);
}

}  // namespace
}  // namespace test_support
