// The server object driven as a script drives it against a control peer of the test's own,
// for the replies the storage service does not give.
#include <string>
#include <vector>

#include "automation/core/server/tests/script_fixture.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace lumivanex::testing {
namespace {

using com::testing::LateBoundCaller;
using test_support::ScriptedControlPeer;
using Reply = storage_service::control::ControlReply;

class PeerScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
  }
  com::Ptr<IDispatch> PeerServer() { return Server("127.0.0.1", peer_.control_port(), peer_.password()); }
  // A reply document of `count` elements `<element><nameTag>prefix N</nameTag></element>`.
  static Reply ListOf(int count, const std::string& element, const std::string& nameTag, const std::string& prefix) {
    std::string body = "<response>";
    for (int i = 0; i < count; ++i) {
      body.append("<").append(element).append("><").append(nameTag).append(">").append(prefix);
      body.append(std::to_string(i)).append("</").append(nameTag).append("></").append(element).append(">");
    }
    Reply reply;
    reply.xmlBody = body.append("</response>");
    return reply;
  }
  ScriptedControlPeer peer_;
};

TEST_F(PeerScriptTest, AListLongerThanTheReplyBufferLeavesTheNextRepliesToTheirCommands) {
  // 60,000 targets make a reply of over three megabytes, several times what the library's reply
  // buffer holds.
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"targets\"",
              ListOf(60000, "Target", "TargetName", "iqn.2026-12.test:target-"));
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"devices\"", ListOf(2, "Device", "DeviceName", "disk"));
  com::Ptr<IDispatch> server = PeerServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  // The cut-off list is no list; the command after it gets its own reply.
  EXPECT_EQ(Names(server.get(), "Targets"), std::vector<std::string>{});
  EXPECT_EQ(Names(server.get(), "Devices"), (std::vector<std::string>{"disk0", "disk1"}));
  const com::Variant connected = Property(server.get(), "Connected");
  EXPECT_NE(connected->boolVal, 0) << "the probe after the long reply is answered";
}

}  // namespace
}  // namespace lumivanex::testing
