// The mirrored-device creation driven by name as a script drives it, against two and three
// scripted control peers bound as nodes 1 to 3 (127.B.0.N, port 3261): the checks of the
// parameters, every node's commands in their order, and a peer that stops answering at each
// step in turn.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "automation/core/server/tests/mirrored_creation_bag.h"
#include "automation/core/server/tests/script_checks.h"
#include "platform/os/clock.h"
#include "tests/support/control_peer/mirror_node_peer.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/storage_nodes.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;
using test_support::MirrorNodePeer;
using test_support::ScriptedControlPeer;
using test_support::StorageNodes;
using Match = ScriptedControlPeer::Match;
using PeerReply = storage_service::control::ControlReply;

// The code a creation fails with when the connection it sends on itself is lost. A loss met by a
// partner's server object comes back as kError instead, so the two are told apart by scode.
constexpr SCODE kNotSentCode = kConnectionLost;
// The longest wait, in milliseconds, for a line to reach a peer. It keeps the helper thread of the
// synchronisation test from waiting without end when a creation stops early.
constexpr uint32_t kLineTimeoutMs = 60000;

using test_support::OptionOf;

// A node's refusal with code 500. Where the creation passes it on as it is, the script reads
// "Error: \n500 no room. "; where the creation adds words of its own, as for rules and
// permissions, the description follows them under code 200.
PeerReply Refusal(const std::string& description) {
  PeerReply reply;
  reply.code = 500;
  reply.status = "Failed";
  reply.description = description;
  return reply;
}

// A step of the creation as one node's server sees it: the start of its line.
struct Step {
  size_t node;
  // Compared as a prefix, so it holds just enough of the command to tell it from the node's other
  // steps and leaves out options that change between creations.
  std::string line;
};

// Holds the scripted peers and the first node's server object for one test. A test starts the
// nodes, adds its rules to the peers, logs in with Connected and then calls Create; what each node
// was asked is read back from its peer afterwards.
class MirroredCreationPeerTest : public ScriptTest {
 protected:
  void TearDown() override {
    // The script objects go first and the peers last, so an object that still has a connection is
    // released while the peer at its other end exists.
    held_.clear();
    server_.Reset();
    ScriptTest::TearDown();
    nodes_.clear();
  }

  // Nodes 1 to `count`, each a scripted peer; `ready(n, peer)` may add rules before the login.
  void StartNodes(size_t count) {
    // Tests call this again for each of their cases. The old objects and peers must be gone before
    // new peers take the same addresses and port, and fresh peers start with no recorded lines and
    // no rules from the case before.
    held_.clear();
    server_.Reset();
    nodes_.clear();
    for (size_t n = 1; n <= count; ++n) {
      nodes_.push_back(std::make_unique<MirrorNodePeer>(n));
      std::string error;
      ASSERT_TRUE(nodes_.back()->Start(&error)) << error;
    }
  }
  // Nodes are numbered from 1 and the vector from 0. `n` must be between 1 and the count given to
  // StartNodes, as nothing checks it here.
  ScriptedControlPeer& Peer(size_t n) { return nodes_[n - 1]->peer(); }

  // The first node's server object, logged in.
  LateBoundCaller Connected() {
    // The fixture keeps the reference in server_, so the object lives on after this call until
    // TearDown, the next StartNodes or another Connected replaces it.
    server_ = Server(StorageNodes::AddressOf(1), 3261, Peer(1).password());
    LateBoundCaller caller(server_.get());
    EXPECT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
    return caller;
  }

  // The creation parameters of a device on the `count` scripted nodes (see MirroredCreationBag).
  com::Ptr<IDispatch> CreationBag(size_t count, const Pairs& changes = {},
                                  const std::map<size_t, const char*>& images = {}) {
    CreationNodes nodes;
    // The passwords are the one thing set here, one for each node, so their number is what tells
    // the bag how many nodes the creation has. Folders and image size stay at the defaults of
    // CreationNodes.
    for (size_t n = 1; n <= count; ++n) nodes.passwords.push_back(Peer(n).password());
    return MirroredCreationBag(nodes, changes, images);
  }

  // CreateDevice of the mirrored type on the first node's server object.
  HRESULT Create(LateBoundCaller& server, const com::Ptr<IDispatch>& bag, Variant* device) {
    // The two texts are filler: the tests expect the device to be called Duplane1 whatever is
    // passed here. What a test wants to vary goes through the bag.
    return server.Method("CreateDevice", {Variant::Text("ignored"), Variant::Text("ignored"), Variant::Int32(101),
                                          Variant::Dispatch(bag.get())},
                         device);
  }

  // The lines of node `n` that start with one of the steps' lines of that node, in order.
  std::vector<std::string> StepLines(size_t n, const std::vector<Step>& steps) {
    // Lines that match no step, such as the listing of targets, are dropped, so an index into the
    // result counts step lines alone. The order is the one in which the peer got them, not the
    // order of `steps`, which lets callers check the sequence.
    std::vector<std::string> lines;
    for (const std::string& line : Peer(n).Lines()) {
      for (const Step& step : steps) {
        if (step.node == n && line.rfind(step.line, 0) == 0) {
          lines.push_back(line);
          // A line that fits two steps is still listed once, while a command sent twice gives two
          // entries.
          break;
        }
      }
    }
    return lines;
  }

  static std::string Target(size_t n) { return MirroredCreationTarget(n); }

  // Element n - 1 is node n.
  std::vector<std::unique_ptr<MirrorNodePeer>> nodes_;
  com::Ptr<IDispatch> server_;
};

// The steps of a creation on `count` nodes as the servers see them, in the order they are sent.
std::vector<Step> CreationSteps(size_t count) {
  std::vector<Step> steps;
  // The seven commands that make one node's part: driver check, image, image header, image device,
  // mirror header, mirrored device, target. Tests address them by these positions, 0 to 6, among
  // the node's lines.
  const auto node = [&](size_t n) {
    const std::string folder = "D:\\n" + std::to_string(n) + "\\";
    steps.push_back({n, "list -what:\"dravolindriver\""});
    steps.push_back({n, "control Duplane -CreateImage:\"" + folder + "disk.img\""});
    steps.push_back({n, "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"" + folder + "disk.lvdsk\""});
    steps.push_back({n, "add -header:\"" + folder + "disk.lvdsk\""});
    steps.push_back({n, "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"" + folder + "disk_HA.lvdsk\""});
    // The space at the end ends the device name, so a longer name that starts the same would not
    // match.
    steps.push_back({n, "add Duplane1 "});
    steps.push_back({n, "addtarget "});
  };
  // The first node's driver is checked before a partner is asked for anything; the rest of its
  // part waits until the partners are done.
  steps.push_back({1, "list -what:\"dravolindriver\""});
  for (size_t n = 2; n <= count; ++n) {
    node(n);
    // The third node asks for no CHAP.
    if (n == 2) steps.push_back({n, "permission -cmd:add"});
  }
  node(1);
  // node(1) has just added seven steps, the first of them a second driver check, which end() - 7
  // points at. The 7 must change together with the number of steps in the lambda above.
  steps.erase(steps.end() - 7);  // the first node's driver was checked first
  // The partner rules go in once all targets exist, so on node 2 the permission (position 7) comes
  // before the rule (position 8), while on node 1 the rule is 7 and the permission 8.
  for (size_t n = 1; n <= count; ++n) steps.push_back({n, "acl -cmd:insert"});
  steps.push_back({1, "permission -cmd:add"});
  // The start of the first synchronisation, cut before its option because that differs with the
  // method: -NotSynchronizedPartners or -SyncFromSource. In all, two nodes give 19 steps and three
  // nodes 27.
  steps.push_back({1, "control Duplane1-id1"});
  return steps;
}

// Tells a passed check from a failed one by how far the creation gets: a refused parameter gives
// its own text and sends nothing, an accepted one reaches the first node's driver line and fails
// there.
TEST_F(MirroredCreationPeerTest, ChecksOfTheParametersFailBeforeAnyServerIsAsked) {
  StartNodes(3);
  LateBoundCaller server = Connected();
  // A creation that passes the checks stops at the first node's driver, which says it has none.
  Peer(1).Reply(Match::kExact, "list -what:\"dravolindriver\"", PeerReply().Field("IsDravolinDriverInstalled", "No"));
  const std::string noDriver = "Error: \n200 MS iSCSI Initiator is not detected on " + StorageNodes::AddressOf(1) + ". ";
  const std::string badSerial = "Error: \n200 Serial id value is incorrect, should be between 16 and 31 symbols. ";
  const std::string badSector =
      "Error: \n200 Invalid sector size! Possible values: 512 and 4096(May be incompatible with some clients!). ";
  const std::string badAlua = "Error: \n200 Invalid settings for ALUA! All nodes cannot be Non-Optimized. ";
  struct Case {
    size_t nodes;
    Pairs changes;
    std::string failure;
  };
  // The pairs sit on both sides of each limit: serials of 15 and 32 symbols fail, 16 and 31 pass,
  // and thirty letters with two two-byte ones make 32. A sector size counts by its leading number,
  // so "512x" passes and "x512" does not, while empty and "0" pass as not given. For ALUA the mark
  // "1" means Non-Optimized; a third node left unmarked counts as "1" too, so three nodes need one
  // explicit "0".
  const Case cases[] = {
      {2, {{"serialID", std::string(15, 'a')}}, badSerial},
      {2, {{"serialID", std::string(32, 'a')}}, badSerial},
      {2, {{"serialID", std::string(16, 'a')}}, noDriver},
      {2, {{"serialID", std::string(31, 'a')}}, noDriver},
      // Characters, not bytes: fifteen letters and one two-byte letter are sixteen.
      {2, {{"serialID", std::string(15, 'a') + "\xc3\xa9"}}, noDriver},
      {2, {{"serialID", std::string(30, 'a') + "\xc3\xa9\xc3\xa9"}}, badSerial},
      {2, {{"sectorSize", ""}}, noDriver},
      {2, {{"sectorSize", "0"}}, noDriver},
      {2, {{"sectorSize", "4096"}}, noDriver},
      {2, {{"sectorSize", "512x"}}, noDriver},
      {2, {{"sectorSize", "1024"}}, badSector},
      {2, {{"sectorSize", "00"}}, badSector},
      {2, {{"sectorSize", " 512"}}, badSector},
      {2, {{"sectorSize", "x512"}}, badSector},
      {2, {{"firstNodeALUAOptimized", "1"}, {"secondNodeALUAOptimized", "1"}}, badAlua},
      {2, {{"firstNodeALUAOptimized", "\x7f"}, {"secondNodeALUAOptimized", "\x7f"}}, noDriver},
      // The third mark counts only with a third node.
      {2, {{"firstNodeALUAOptimized", "1"}, {"secondNodeALUAOptimized", "1"}, {"thirdNodeALUAOptimized", "0"}}, badAlua},
      {3, {{"firstNodeALUAOptimized", "1"}, {"secondNodeALUAOptimized", "1"}}, badAlua},
      {3, {{"firstNodeALUAOptimized", "1"}, {"secondNodeALUAOptimized", "1"}, {"thirdNodeALUAOptimized", "0"}}, noDriver},
  };
  for (const Case& c : cases) {
    const std::string label = ::testing::PrintToString(c.changes) + " on " + std::to_string(c.nodes);
    com::Ptr<IDispatch> bag = CreationBag(c.nodes, c.changes);
    // One login serves all the cases, so the first node's lines pile up and each case is measured
    // against the count just before it.
    const size_t before = Peer(1).Lines().size();
    Variant device;
    ExpectFailure(server, Create(server, bag, &device), kError, c.failure);
    // An accepted parameter costs exactly one line, the driver check. The partners' counts below
    // are absolute: over all the cases together they are sent nothing.
    const size_t asked = c.failure == noDriver ? 1 : 0;
    EXPECT_EQ(Peer(1).Lines().size(), before + asked) << label;
    EXPECT_EQ(Peer(2).Lines().size(), 0u) << label;
    EXPECT_EQ(Peer(3).Lines().size(), 0u) << label;
  }
}

TEST_F(MirroredCreationPeerTest, AServerWithoutTheMirrorPlugInHasNoCreator) {
  StartNodes(2);
  // This has to stand before the login. The creation itself sends no line in this test, so what it
  // knows of the plug-ins was learned while connecting, and a rule added later would not be seen.
  Peer(1).Reply(Match::kExact, "list -what:\"plugins\"", PeerReply().Field("symlink", "Vorlanset"));
  LateBoundCaller server = Connected();
  const size_t before = Peer(1).Lines().size();
  Variant device;
  ExpectFailure(server, Create(server, CreationBag(2), &device), kPluginNotSupported,
                "Plugin does not support.\n");
  EXPECT_EQ(Peer(1).Lines().size(), before);
  EXPECT_EQ(Peer(2).Lines().size(), 0u);
}

TEST_F(MirroredCreationPeerTest, TwoNodesGetTheirCommandsInOrderWithTheirParameters) {
  StartNodes(2);
  // Turned on before the login, so that the log covers all the commands whose secrets are searched
  // for at the end.
  EnableLog(3);
  LateBoundCaller server = Connected();
  Variant device;
  ASSERT_EQ(Create(server, CreationBag(2), &device), S_OK) << server.failure().description;
  ASSERT_EQ(device->vt, VT_DISPATCH);
  EXPECT_EQ(TextProperty(device->pdispVal, "Name"), "Duplane1");
  EXPECT_EQ(TextProperty(device->pdispVal, "DeviceType"), "Du Plane");

  const std::vector<Step> steps = CreationSteps(2);
  // Position 5 is the mirrored device's line and position 4 below is its header's. The serial is
  // made by the creation when none is given: thirty hex digits, inside the limits of 16 to 31 that
  // a given one must keep. Both values are read from node 1 and built into the lines expected of
  // both nodes, which proves that the nodes share them.
  const std::string serial = OptionOf(StepLines(1, steps).at(5), "SerialId");
  EXPECT_TRUE(std::regex_match(serial, std::regex("[0-9a-f]{30}"))) << serial;
  // The pair's link secret, made for this creation, goes to both nodes alike.
  const std::string secret = OptionOf(StepLines(1, steps).at(4), "LinkSecret");
  EXPECT_TRUE(std::regex_match(secret, std::regex("#p1=[0-9a-f]{64}"))) << "the pair's secret";
  const std::string t1 = Target(1), t2 = Target(2);
  // In a node's mirror header #p0 is the node itself and #p1 its partner. The CHAP values there
  // are those of the partner's target, which this node logs in to: node 2 holds n1user, and its
  // own n2user appears in its permission line.
  const std::vector<std::string> second = {
      "list -what:\"dravolindriver\"",
      "control Duplane -CreateImage:\"D:\\n2\\disk.img\" -Size:\"16\"",
      "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"D:\\n2\\disk.lvdsk\" -Type:\"Vorlanset\" "
      "-file:\"D:\\n2\\disk.img\" -size:\"16\" -asyncmode:\"yes\" -CacheMode:\"none\" -CacheSizeMB:\"0\" "
      "-psectorSize:\"4096\" -sectorSize:\"512\"",
      "add -header:\"D:\\n2\\disk.lvdsk\"",
      "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"D:\\n2\\disk_HA.lvdsk\" -Type:\"Vorlanset_HA\" "
      "-file:\"imagefile2\" -size:\"16\" -Priority:\"#p0=1;#p1=0\" -TargetName:\"#p1=" + t1 + "\" "
      "-IsAutoSynchEnabled:\"0\" -PartnerPort:\"3260\" -SyncStatus:\"1\" "
      "-PartnerInterface:\"#p1=" + StorageNodes::AddressOf(1) + ":sync:3260:1," + StorageNodes::AddressOf(1) + ":heartbeat:3260:2\" -SynchSessionsCount:\"1\" "
      "-Offset:\"0\" -AuthChapType:\"#p1=Chap\" -AuthChapLogin:\"#p1=n1user\" -AuthChapPassword:\"#p1=n1-secret-0001\" "
      "-AuthMChapName:\"#p1=\" -AuthMChapSecret:\"#p1=\" -LinkSecret:\"" + secret + "\" -CacheMode:\"none\" -CacheSizeMB:\"0\"",
      "add Duplane1 " + t2 + " -module:\"Du Plane\" -file:\"D:\\n2\\disk_HA.lvdsk\" -storage:\"imagefile2\" "
      "-SerialId:\"" + serial + "\" -AluaNodeGroupStates:\"0,1\" -SMISHidden:\"0\" -PoolName:\"pool1\" "
      "-CacheMode:\"none\" -CacheSizeMB:\"0\"",
      "addtarget -name:\"" + t2 + "\" -alias:\"disk-ha2\" -clustered:yes -devices:\"Duplane1\"",
      "permission -cmd:add -target:\"" + t2 + "\" -chapName:\"n2user\" -chapSecret:\"n2-secret-0002\" "
      "-peerName:\"n2target\" -peerSecret:\"n2-mutual-0002\"",
      "acl -cmd:insert -name:\"disk partner connection\" -position:\"-1\" -source:\"" + t1 + "\" -destination:\"" +
          t2 + "\" -interface:\"\" -action:\"allow\"",
  };
  // Whole lines are compared, so an option added, dropped or moved in a command shows up here, as
  // does a step out of order.
  EXPECT_EQ(StepLines(2, steps), second);
  // The mirror image of the lines above: priorities 0 and 1 instead of 1 and 0, and node 2's
  // mutual CHAP values in the header. The last line starts the synchronisation, after the node's
  // rule and permission are in.
  const std::vector<std::string> first = {
      "list -what:\"dravolindriver\"",
      "control Duplane -CreateImage:\"D:\\n1\\disk.img\" -Size:\"16\"",
      "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"D:\\n1\\disk.lvdsk\" -Type:\"Vorlanset\" "
      "-file:\"D:\\n1\\disk.img\" -size:\"16\" -asyncmode:\"yes\" -CacheMode:\"none\" -CacheSizeMB:\"0\" "
      "-psectorSize:\"4096\" -sectorSize:\"512\"",
      "add -header:\"D:\\n1\\disk.lvdsk\"",
      "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"D:\\n1\\disk_HA.lvdsk\" -Type:\"Vorlanset_HA\" "
      "-file:\"imagefile1\" -size:\"16\" -Priority:\"#p0=0;#p1=1\" -TargetName:\"#p1=" + t2 + "\" "
      "-IsAutoSynchEnabled:\"1\" -PartnerPort:\"3260\" -SyncStatus:\"1\" "
      "-PartnerInterface:\"#p1=" + StorageNodes::AddressOf(2) + ":sync:3260:1," + StorageNodes::AddressOf(2) + ":heartbeat:3260:2\" -SynchSessionsCount:\"1\" "
      "-Offset:\"0\" -AuthChapType:\"#p1=MutualChap\" -AuthChapLogin:\"#p1=n2user\" "
      "-AuthChapPassword:\"#p1=n2-secret-0002\" -AuthMChapName:\"#p1=n2target\" -AuthMChapSecret:\"#p1=n2-mutual-0002\" "
      "-LinkSecret:\"" + secret + "\" -CacheMode:\"none\" -CacheSizeMB:\"0\"",
      "add Duplane1 " + t1 + " -module:\"Du Plane\" -file:\"D:\\n1\\disk_HA.lvdsk\" -storage:\"imagefile1\" "
      "-SerialId:\"" + serial + "\" -AluaNodeGroupStates:\"0,1\" -SMISHidden:\"0\" -PoolName:\"pool1\" "
      "-CacheMode:\"none\" -CacheSizeMB:\"0\"",
      "addtarget -name:\"" + t1 + "\" -alias:\"disk-ha1\" -clustered:yes -devices:\"Duplane1\"",
      "acl -cmd:insert -name:\"disk-ha1 partner connection\" -position:\"-1\" -source:\"" + t2 + "\" -destination:\"" +
          t1 + "\" -interface:\"\" -action:\"allow\"",
      "permission -cmd:add -target:\"" + t1 + "\" -chapName:\"n1user\" -chapSecret:\"n1-secret-0001\" "
      "-peerName:\"\" -peerSecret:\"\"",
      "control Duplane1-id1 -NotSynchronizedPartners:\"\"",
  };
  EXPECT_EQ(StepLines(1, steps), first);

  // The secrets went to the servers, and into no line of the library's log.
  const std::string log = LogText();
  // These two checks give the search below its meaning: in a log without the commands that carry
  // the secrets, finding no secret would prove nothing.
  ASSERT_NE(log.find("permission -cmd:add"), std::string::npos) << "the log traces the commands sent";
  ASSERT_NE(log.find("-AuthChapPassword:"), std::string::npos);
  for (const std::string& secret : std::vector<std::string>{"n1-secret-0001", "n2-secret-0002", "n2-mutual-0002", Peer(2).password()}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(MirroredCreationPeerTest, ThreeNodesNameEveryPartnerInTheirSlots) {
  StartNodes(3);
  LateBoundCaller server = Connected();
  Variant device;
  // The method is given in lower case and still taken. The serial has the least length allowed,
  // and "512x" is passed on to the nodes as it was written.
  ASSERT_EQ(Create(server, CreationBag(3, {{"TargetAlias", "\x7f"}, {"InitializationMethod", "syncfromsecond"},
                                           {"sectorSize", "512x"}, {"serialID", "0123456789abcdef"}}),
                   &device),
            S_OK)
      << server.failure().description;
  const std::vector<Step> steps = CreationSteps(3);
  const std::string t1 = Target(1), t2 = Target(2), t3 = Target(3);
  struct Expected {
    size_t node;
    size_t step;  // index among the node's step lines
    std::string key;
    std::string value;
  };
  // Slots #p1 and #p2 are the other nodes in ascending order, with the node itself left out: for
  // node 3 they are nodes 1 and 2, so its priorities read 2, 0, 1. Node 3's target has no CHAP,
  // hence "None" wherever it is the partner. The rule is step 8 on node 2 and step 7 on the
  // others, because node 2's permission comes before it.
  const Expected expected[] = {
      {1, 2, "sectorSize", "512x"},
      {3, 2, "sectorSize", "512x"},
      {1, 4, "Priority", "#p0=0;#p1=1;#p2=2"},
      {2, 4, "Priority", "#p0=1;#p1=0;#p2=2"},
      {3, 4, "Priority", "#p0=2;#p1=0;#p2=1"},
      {1, 4, "TargetName", "#p1=" + t2 + ";#p2=" + t3},
      {2, 4, "TargetName", "#p1=" + t1 + ";#p2=" + t3},
      {3, 4, "TargetName", "#p1=" + t1 + ";#p2=" + t2},
      {1, 4, "PartnerInterface",
       "#p1=" + StorageNodes::AddressOf(2) + ":sync:3260:1," + StorageNodes::AddressOf(2) + ":heartbeat:3260:2;#p2=" + StorageNodes::AddressOf(3) + ":sync:3260:1," + StorageNodes::AddressOf(3) + ":heartbeat:3260:2"},
      {3, 4, "PartnerInterface",
       "#p1=" + StorageNodes::AddressOf(1) + ":sync:3260:1," + StorageNodes::AddressOf(1) + ":heartbeat:3260:2;#p2=" + StorageNodes::AddressOf(2) + ":sync:3260:1," + StorageNodes::AddressOf(2) + ":heartbeat:3260:2"},
      {1, 4, "AuthChapType", "#p1=MutualChap;#p2=None"},
      {2, 4, "AuthChapType", "#p1=Chap;#p2=None"},
      {3, 4, "AuthChapType", "#p1=Chap;#p2=MutualChap"},
      {3, 4, "AuthChapPassword", "#p1=n1-secret-0001;#p2=n2-secret-0002"},
      {1, 5, "AluaNodeGroupStates", "0,1,1"},
      {3, 5, "AluaNodeGroupStates", "0,1,1"},
      {1, 5, "SerialId", "0123456789abcdef"},
      {2, 5, "SerialId", "0123456789abcdef"},
      {3, 5, "SerialId", "0123456789abcdef"},
      {1, 7, "source", t2 + "|" + t3},
      {2, 8, "source", t1 + "|" + t3},
      {3, 7, "source", t1 + "|" + t2},
      {2, 8, "name", " partner connection"},
      {3, 7, "name", " partner connection"},
      {1, 7, "name", "disk-ha1 partner connection"},
      {1, 9, "SyncFromSource", t2},
  };
  for (const Expected& e : expected) {
    const std::vector<std::string> lines = StepLines(e.node, steps);
    // Stops before the index below would run past the end when a node got fewer commands than
    // expected.
    ASSERT_LT(e.step, lines.size()) << "node " << e.node;
    EXPECT_EQ(OptionOf(lines[e.step], e.key), e.value) << "node " << e.node << ": " << lines[e.step];
  }
  EXPECT_EQ(StepLines(3, steps).size(), 8u) << "the third node asks for no CHAP permission";
  // Taking the data from the second node names that node's target as the source, and it stays the
  // last command the first node gets from the list of steps.
  EXPECT_EQ(StepLines(1, steps).back(), "control Duplane1-id1 -SyncFromSource:\"" + t2 + "\"");
}

// The partner's files: its image and the two headers named after it, or after its folder and
// base name when it is given no image to create.
TEST_F(MirroredCreationPeerTest, EveryNodeNamesItsHeadersAfterItsImage) {
  struct Case {
    const char* image;  // null: no image file to create
    std::vector<std::string> lines;  // of the second node, from its image to its mirrored device
  };
  // The header's name is the image's with ".img" turned into ".lvdsk", and the mirror header's has
  // "_HA" put before ".lvdsk". Both changes apply wherever the text occurs, folders included:
  // D:\a.img\b.img gives D:\a.lvdsk\b.lvdsk and then D:\a_HA.lvdsk\b_HA.lvdsk. A name without
  // ".img", such as disk1.dat, stays the same in all three places. With no image to create, the
  // existing header is added directly, which makes three lines instead of five.
  const Case cases[] = {
      {nullptr,
       {"add -header:\"D:\\pool\\disk1.lvdsk\"", "-DeviceHeaderPath:\"D:\\pool\\disk1_HA.lvdsk\"",
        "-file:\"D:\\pool\\disk1_HA.lvdsk\""}},
      {"D:\\a.img\\b.img",
       {"control Duplane -CreateImage:\"D:\\a.img\\b.img\"", "-DeviceHeaderPath:\"D:\\a.lvdsk\\b.lvdsk\"",
        "add -header:\"D:\\a.lvdsk\\b.lvdsk\"", "-DeviceHeaderPath:\"D:\\a_HA.lvdsk\\b_HA.lvdsk\"",
        "-file:\"D:\\a_HA.lvdsk\\b_HA.lvdsk\""}},
      {"D:\\pool\\disk1.dat",
       {"control Duplane -CreateImage:\"D:\\pool\\disk1.dat\"", "-DeviceHeaderPath:\"D:\\pool\\disk1.dat\"",
        "add -header:\"D:\\pool\\disk1.dat\"", "-DeviceHeaderPath:\"D:\\pool\\disk1.dat\"",
        "-file:\"D:\\pool\\disk1.dat\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image ? c.image : "no image");
    // New peers for each case, so the lines collected below belong to this creation alone.
    StartNodes(2);
    LateBoundCaller server = Connected();
    Variant device;
    ASSERT_EQ(Create(server,
                     CreationBag(2, {{"secondNodeImagePath", "D:\\pool"}, {"secondNodeImageName", "disk1"}},
                                 {{2, c.image}}),
                     &device),
              S_OK)
        << server.failure().description;
    std::vector<std::string> lines;
    for (const std::string& line : Peer(2).Lines()) {
      // The space after "add" keeps "addtarget" out, which leaves the image, header and device
      // commands.
      if (line.rfind("control Duplane -Create", 0) == 0 || line.rfind("add ", 0) == 0) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
    // Each line needs to contain its expected part, and the position in the list checks the order.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
  }
}

// Every step in turn: the peer of the step closes its connection at the step's line. The
// creation fails with the step's failure and nothing after the step is sent anywhere.
TEST_F(MirroredCreationPeerTest, APeerThatStopsAnsweringEndsTheCreationAtEachStep) {
  const std::string lost = "Error: \nConnection lost";
  for (size_t count : {2u, 3u}) {
    const std::vector<Step> steps = CreationSteps(count);
    // One full creation on fresh peers for each step, 19 with two nodes and 27 with three. A step
    // added to CreationSteps is covered here without further work.
    for (size_t at = 0; at < steps.size(); ++at) {
      const Step& step = steps[at];
      const std::string label = std::to_string(count) + " nodes, step " + std::to_string(at) + " on node " +
                                std::to_string(step.node) + ": " + step.line;
      StartNodes(count);
      // Set before the login, so that the peer is ready to close when the creation reaches the
      // line.
      Peer(step.node).CloseAt(Match::kPrefix, step.line, 1);
      LateBoundCaller server = Connected();
      Variant device;
      const HRESULT hr = Create(server, CreationBag(count), &device);
      EXPECT_EQ(hr, DISP_E_EXCEPTION) << label;
      // What the creator sends on a connection itself fails as a lost connection; what a
      // partner's server object does fails with that object's error.
      const bool creatorSends = step.line.rfind("addtarget", 0) != 0 &&
                                (step.node == 1 || step.line.rfind("list -what:\"dravolindriver\"", 0) == 0 ||
                                 step.line.rfind("acl ", 0) == 0 || step.line.rfind("permission ", 0) == 0);
      // For example, "add Duplane1 " lost on node 2 goes through the partner's server object and
      // gives kError, and the same line lost on node 1 gives the lost-connection code. Making a
      // target gives kError on node 1 as well.
      if (creatorSends) {
        EXPECT_EQ(server.failure().scode, kNotSentCode) << label << ": " << server.failure().description;
      } else {
        EXPECT_EQ(server.failure().scode, kError) << label;
        EXPECT_EQ(server.failure().description, lost) << label;
      }
      for (size_t n = 1; n <= count; ++n) {
        std::vector<std::string> expected;
        // The step at which the peer closes is included, since the peer has received that line
        // before it hangs up. A node whose turn would come later is expected to have no step
        // lines.
        for (size_t s = 0; s <= at; ++s) {
          if (steps[s].node == n) expected.push_back(steps[s].line);
        }
        std::vector<std::string> sent = StepLines(n, steps);
        // The sizes must agree first: a longer list would mean that the creation went on after the
        // loss, and a shorter one would send the index below past its end.
        ASSERT_EQ(sent.size(), expected.size()) << label << " on node " << n << ::testing::PrintToString(sent);
        for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].rfind(expected[i], 0), 0u) << label;
      }
    }
  }
}

// Refusals of single steps, with what they leave.
TEST_F(MirroredCreationPeerTest, RefusedStepsGiveTheirTexts) {
  struct Case {
    const char* label;
    // 0 goes with a null line: no peer gets a rule, and the failure comes from the changed
    // parameters alone.
    size_t node;
    const char* line;  // the line the node refuses; null: none
    PeerReply reply;
    Pairs changes;
    SCODE scode;
    std::string failure;
  };
  // The number in the text shows who speaks: 200 comes with the creation's own words, 500 is the
  // node's refusal passed on. A driver reply without the field counts as a "No". In the two
  // channel cases the interface names a slot #p3 that a creation on two nodes does not use, and
  // the text says which node's parameter was bad.
  const Case cases[] = {
      {"partner without the driver", 2, "list -what:\"dravolindriver\"",
       PeerReply().Field("IsDravolinDriverInstalled", "No"), {}, kError,
       "Error: \n200 MS iSCSI Initiator is not detected on " + StorageNodes::AddressOf(2) + ". "},
      {"partner that does not say", 2, "list -what:\"dravolindriver\"", PeerReply(), {}, kError,
       "Error: \n200 MS iSCSI Initiator is not detected on " + StorageNodes::AddressOf(2) + ". "},
      {"wrong partner login", 0, nullptr, {}, {{"secondNodePartnerPassword", "wrong"}}, kError,
       "Error: \n200 " + StorageNodes::AddressOf(2) +
           ": 104 The user name and password, or the CHAP response, were not accepted. "},
      {"first rule", 1, "acl -cmd:insert", Refusal("rule store full"), {}, kError,
       "Error: \n200 ACL rule was not added correctly.. rule store full. "},
      {"partner rule", 2, "acl -cmd:insert", Refusal("rule store full"), {}, kError,
       "Error: \n200 ACL rule was not added correctly.. rule store full. "},
      {"first permission", 1, "permission -cmd:add", Refusal("name in use"), {}, kError,
       "Error: \n200 CHAP permission was not added correctly.. name in use. "},
      {"partner permission", 2, "permission -cmd:add", Refusal("name in use"), {}, kError,
       "Error: \n200 CHAP permission was not added correctly.. name in use. "},
      {"first channels", 0, nullptr, {}, {{"firstNodeSyncInterface", "#p3=" + StorageNodes::AddressOf(3) + ":3260"}}, kError,
       "Error: \n200 Bad synchronization or heartbeat channels parameters for first node.. "},
      {"second heartbeat", 0, nullptr, {}, {{"secondNodeHBInterface", "#p3=" + StorageNodes::AddressOf(3) + ":3260"}}, kError,
       "Error: \n200 Bad synchronization or heartbeat channels parameters for second node.. "},
      {"third node on two", 0, nullptr, {}, {{"InitializationMethod", "SyncFromThird"}}, kError,
       "Error: \n200 Cannot synchronize from third node because you created HA device on two nodes. "},
      {"unknown method", 0, nullptr, {}, {{"InitializationMethod", "Sync"}}, kError,
       "Error: \n200 Bad parameter \"Sync\". "},
      {"first mirrored device", 1, "add Duplane1", Refusal("no room"), {}, kError, "Error: \n500 no room. "},
      // A target name in use on a node is refused before anything is made there.
      {"first target taken", 1, "list -what:\"targets\" -mode:0", PeerReply().Field("TargetName", Target(1)), {},
       kError, "Error: \n200 Target " + Target(1) + " already exists on " + StorageNodes::AddressOf(1) + ". "},
      {"partner target taken", 2, "list -what:\"targets\" -mode:0", PeerReply().Field("TargetName", Target(2)), {},
       kError, "Error: \n200 Target " + Target(2) + " already exists on " + StorageNodes::AddressOf(2) + ". "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StartNodes(2);
    // The peer's own rule for the driver line is an exact one, which wins over a prefix.
    const bool exact = c.line && std::string(c.line).rfind("list ", 0) == 0;
    // Added before the login, and to the peer of that node alone; the other node goes on answering
    // as usual.
    if (c.line) Peer(c.node).Reply(exact ? Match::kExact : Match::kPrefix, c.line, c.reply);
    LateBoundCaller server = Connected();
    Variant device;
    ExpectFailure(server, Create(server, CreationBag(2, c.changes), &device), c.scode, c.failure);
    if (c.failure.find("already exists") != std::string::npos) {
      for (size_t n = 1; n <= 2; ++n) {
        // Node 1 is asked for its driver in both cases. Node 2 is asked for its own only when its
        // target is the one taken, because a name taken on node 1 ends the creation before the
        // partner's turn. The listing of targets is not a step line and is not counted.
        EXPECT_EQ(StepLines(n, CreationSteps(2)).size(), n == 1 ? 1u : c.node == 2 ? 1u : 0u)
            << "node " << n << " was asked only for its driver";
      }
    }
  }
}

// A creation that asks for masking ("maskingRulePrefix") rules every node's target before the
// node's device is made there: the partner connection rule, then behind it the deny rule of
// every initiator named the prefix and the target's name, and no rule after the targets. A
// creation that fails takes the rules back from a node whose device it did not make.
TEST_F(MirroredCreationPeerTest, AMaskedCreationRulesEveryNodeBeforeItsDeviceAndTakesThemBackWhenItFails) {
  const std::string t1 = Target(1), t2 = Target(2);
  const auto rule = [](const std::string& name, const std::string& source, const std::string& target,
                       const char* action) {
    return "acl -cmd:insert -name:\"" + name + "\" -position:\"-1\" -source:\"" + source + "\" -destination:\"" +
           target + "\" -interface:\"\" -action:\"" + action + "\"";
  };
  // Not the usual steps: "acl -cmd:" takes in both insert and remove, so StepLines shows the rules
  // made, the rules taken back and their place around the mirrored device.
  const std::vector<Step> steps = {{1, "acl -cmd:"}, {1, "add Duplane1 "}, {2, "acl -cmd:"}, {2, "add Duplane1 "}};
  const Pairs masked = {{"maskingRulePrefix", "mask_"}};
  {
    // A block of its own, so the caller and the device of the good creation are gone before the
    // nodes are started again below.
    StartNodes(2);
    LateBoundCaller server = Connected();
    Variant device;
    ASSERT_EQ(Create(server, CreationBag(2, masked), &device), S_OK) << server.failure().description;
    const std::vector<std::string> first = StepLines(1, steps), second = StepLines(2, steps);
    // Three lines are two rules and the device. The count also shows that no further rule follows
    // once the target is made.
    ASSERT_EQ(first.size(), 3u) << ::testing::PrintToString(first);
    // The allow rule has to go in ahead of the deny rule: both are sent with position -1, so the
    // order of sending is what puts the partner's rule in front.
    EXPECT_EQ(first[0], rule("disk-ha1 partner connection", t2, t1, "allow"));
    EXPECT_EQ(first[1], rule("mask_" + t1, "", t1, "deny"));
    EXPECT_EQ(first[2].rfind("add Duplane1 " + t1, 0), 0u) << first[2];
    ASSERT_EQ(second.size(), 3u) << ::testing::PrintToString(second);
    EXPECT_EQ(second[0], rule("disk partner connection", t1, t2, "allow"));
    EXPECT_EQ(second[1], rule("mask_" + t2, "", t2, "deny"));
    EXPECT_EQ(second[2].rfind("add Duplane1 " + t2, 0), 0u) << second[2];
  }
  // The second node refuses its mirrored device: the rules made there go, each by its id.
  StartNodes(2);
  // Each insert on node 2 is answered with the same id, so both removals below carry 7.
  Peer(2).Reply(Match::kPrefix, "acl -cmd:insert", PeerReply().Field("aclId", "7"));
  Peer(2).Reply(Match::kPrefix, "add Duplane1", Refusal("no room"));
  LateBoundCaller server = Connected();
  Variant device;
  ExpectFailure(server, Create(server, CreationBag(2, masked), &device), kError, "Error: \n500 no room. ");
  const std::vector<std::string> second = StepLines(2, steps);
  // Two rules made, the refused device, then two rules removed.
  ASSERT_EQ(second.size(), 5u) << ::testing::PrintToString(second);
  EXPECT_EQ(second[3], "acl -cmd:remove -id:\"7\"");
  EXPECT_EQ(second[4], "acl -cmd:remove -id:\"7\"");
  // The first node's driver check is not among these steps, so the empty list means that it got
  // neither a rule nor a device.
  EXPECT_TRUE(StepLines(1, steps).empty()) << "the first node is ruled only once its partners are made";
}

// The first synchronisation is asked up to thirty times, a second apart on the process clock.
TEST_F(MirroredCreationPeerTest, TheSynchronisationStartIsAskedAgainUntilItIsCompleted) {
  os::ManualClock clock;
  const std::string start = "control Duplane1-id1 -NotSynchronizedPartners:\"\"";
  // 3 is answered within the thirty tries, and 31 is one more than the creation will make, so that
  // round sees nothing but "Pending".
  for (int answeredAt : {3, 31}) {
    StartNodes(2);
    // Shared because the responder keeps its own copy and may outlive this round's variable, and
    // atomic because it can be called on another thread than the test's.
    auto asked = std::make_shared<std::atomic<int>>(0);
    Peer(1).Respond(Match::kExact, start, [=](const std::string&) {
      return PeerReply().Field("InitSynchronize", ++*asked >= answeredAt ? "Completed" : "Pending");
    });
    LateBoundCaller server = Connected();
    com::Ptr<IDispatch> bag = CreationBag(2);
    // Put in place after the login, so the manual clock governs the creation alone. It has to be
    // there before Create, or the waits between the tries would take real seconds.
    os::ScopedClockOverride useClock(clock);
    // The clock is not set back between the rounds, so the time is measured from here.
    const uint64_t began = clock.MonotonicMilliseconds();
    // One second follows each answer that is not "Completed": 2 waits when the third try succeeds,
    // and 30 when none does, as the last try is followed by a wait too.
    const int waits = std::min(answeredAt - 1, 30);
    std::thread mover([&] {
      for (int i = 1; i <= waits; ++i) {
        // Waits for the i-th try before time moves. If it does not arrive within the limit the
        // thread gives up, so the join below can still return.
        if (!Peer(1).WaitForLines(start, i, kLineTimeoutMs)) return;
        // The creation must already be asleep when the clock moves. Time advanced before it lies
        // down would not count towards its sleep, and nothing would wake it afterwards.
        clock.AwaitSleepers(1);
        clock.Advance(1000);
      }
    });
    Variant device;
    const HRESULT hr = Create(server, bag, &device);
    // Joined before the clock is read, so that the last advance is in the total.
    mover.join();
    // Nothing else moves this clock, so 2000 or 30000 milliseconds shows that the creation slept
    // after each of those tries.
    EXPECT_EQ(clock.MonotonicMilliseconds() - began, 1000u * waits);
    if (answeredAt <= 30) {
      EXPECT_EQ(hr, S_OK) << server.failure().description;
      EXPECT_EQ(Peer(1).CountLines(start), 3u);
    } else {
      ExpectFailure(server, hr, kError,
                    "Error: \n200 Synchronization cannot be started because the nodes are not ready! Try to "
                    "synchronize the nodes manually.. ");
      // The thirtieth try is the last: the failure comes without another command to the node.
      EXPECT_EQ(Peer(1).CountLines(start), 30u);
    }
  }
}

}  // namespace
}  // namespace lumivanex::testing
