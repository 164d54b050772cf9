// A mirrored volume created from a pool description through the real automation library,
// against scripted control peers playing nodes 1 to 3 (127.B.0.N, port 3261): which parameters
// decide two or three nodes, and what each node receives of them (image folders and sizes,
// inverted ALUA marks, lower-cased partner hosts in the partners' target names, the sector
// size); a description the creation cannot use sends the nodes nothing.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cim_provider/core/e2e/tests/resource_fixture.h"
#include "provider_config/configuration_manager.h"
#include "tests/support/control_peer/mirror_node_peer.h"
#include "tests/support/storage_nodes.h"

namespace cim_provider_e2e {
namespace {

using test_support::StorageNodes;

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr char kPool[] = "mirror";
constexpr char kName[] = "disk";
// An empty string could not serve as this marker, because "" is a real value in the description:
// InitializationMethod and AuthMChapName are both present and empty there.
constexpr char kDrop[] = "\x7f";  // a change with this value leaves the parameter out
// The nodes are told the size in MiB: 16384 blocks * 512 bytes = 8388608 bytes, which the creation
// test expects as -Size:"8". A new value here needs a new expected line there.
constexpr uint64_t kBlocks = 8 * 2048;  // 8 MiB of 512-byte blocks

// The parameters of the third node, in the order the creation reads them.
const char* const kThirdNodeNames[] = {
    "thirdNodeImagePath", "thirdNodeAutoSynch",     "thirdNodeIP",          "thirdNodePort",
    "thirdNodeLogin",     "thirdNodePassword",      "thirdNodeALUAOptimized", "thirdNodeSyncInterface",
    "thirdNodeHBInterface", "thirdNodeChapType",    "thirdNodeChapLogin",   "thirdNodeChapPassword",
    "thirdNodeMChapName", "thirdNodeMChapSecret"};

using test_support::OptionOf;

// Counts matches that do not overlap, as the search resumes behind the last match. `part` must not
// be empty: an empty part would match at the same position again and the loop would not end.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Each case calls StartNodes, then DescribePool, then Create. The order matters, because the
// description takes the passwords of nodes 2 and 3 from the running peers, and the resource has to
// be pointed at node 1 before it connects.
class MirroredCreationOnPeers : public ResourceOnService {
 protected:
  void SetUp() override {
    // A failed ASSERT inside a called function ends just that function, so the wrapper is what
    // stops SetUp as well.
    ASSERT_NO_FATAL_FAILURE(ResourceOnService::SetUp());
    ASSERT_NO_FATAL_FAILURE(Pass());
  }
  void TearDown() override {
    // The base fixture is torn down while the peers still exist; they are destroyed after it.
    ResourceOnService::TearDown();
    nodes_.clear();
  }

  // Nodes 1 to 3 afresh, node 1 the server the resource connects to.
  void StartNodes() {
    // The old peers must be gone before new ones start under the same node numbers. Fresh peers
    // also begin with no recorded lines, which the checks for an empty Lines() rely on.
    nodes_.clear();
    for (size_t n = 1; n <= 3; ++n) {
      nodes_.push_back(std::make_unique<test_support::MirrorNodePeer>(n));
      std::string error;
      // A failed start returns from here with fewer than three nodes in the list. Callers
      // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, as Peer(n) would otherwise index past
      // the end.
      ASSERT_TRUE(nodes_.back()->Start(&error)) << error;
    }
    // The first node describes its partner as a server would, so the partner list has one.
    nodes_[0]->ListDevicesWith({{"ha_partner_node1_target_name", "iqn.2026-12.local.lumivane:0x7f" + StorageNodes::AddressOf(2).substr(3) + "-disk-ha2"},
                                {"ha_partner_node1_sync_channels", StorageNodes::AddressOf(2) + ":3260"},
                                {"ha_partner_node1_heartbeat_channels", StorageNodes::AddressOf(2) + ":3262"}});
    // The settings are one object shared by the whole process, so they are pointed at the new node
    // 1 on each start, with the password read from that very peer.
    LVStorageSettings& settings = ConfigurationManager::GetInstance()->m_settings;
    settings.SetIPAddress(StorageNodes::AddressOf(1));
    settings.port = 3261;
    settings.SetLoginPassword(Peer(1).password());
  }
  // n counts from 1 and is not checked. The reference is good until the next StartNodes or
  // TearDown destroys the peer.
  test_support::ScriptedControlPeer& Peer(size_t n) { return nodes_[n - 1]->peer(); }

  // The mirrored pool's description: every parameter with the third node's, then `changes`.
  void DescribePool(const Pairs& changes) {
    // SectorSize is absent from this base, so a case that does not set it gets the default. The
    // interface lists name the two other nodes under their #p keys, and the two-node cases keep
    // the #p3 entries: the thirdNode parameters decide the number of nodes, not these lists.
    Pairs pairs = {
        {"type", "Du Plane"},
        {"path", "D:\\n1"},
        {"AutoSynchEnabled", "1"},
        {"firstNodeALUAOptimized", "1"},
        {"SyncInterface", "#p2=" + StorageNodes::AddressOf(2) + ":3260;#p3=" + StorageNodes::AddressOf(3) + ":3260"},
        {"HBInterface", "#p2=" + StorageNodes::AddressOf(2) + ":3262;#p3=" + StorageNodes::AddressOf(3) + ":3262"},
        {"AuthChapType", "1"},
        {"AuthChapLogin", "n1user"},
        {"AuthChapPassword", "n1-secret-0001"},
        {"AuthMChapName", ""},
        {"AuthMChapSecret", ""},
        {"partnerPath", "D:\\n2"},
        {"partnerHostName", "0X7F" + StorageNodes::AddressOf(2).substr(3)},  // node 2's address in a form with capitals
        {"partnerPortNumber", "3261"},
        {"partnerUserName", "root"},
        {"partnerPassword", Peer(2).password()},
        {"partnerAutoSynchEnabled", "0"},
        {"secondNodeALUAOptimized", "0"},
        {"partnerSyncInterface", "#p1=" + StorageNodes::AddressOf(1) + ":3260;#p3=" + StorageNodes::AddressOf(3) + ":3260"},
        {"partnerHBInterface", "#p1=" + StorageNodes::AddressOf(1) + ":3262;#p3=" + StorageNodes::AddressOf(3) + ":3262"},
        {"partnerAuthChapType", "2"},
        {"partnerAuthChapLogin", "n2user"},
        {"partnerAuthChapPassword", "n2-secret-0002"},
        {"partnerAuthMChapName", "n2target"},
        {"partnerAuthMChapSecret", "n2-mutual-0002"},
        {"syncSessionCount", "1"},
        {"CacheSizeMB", "0"},
        {"CacheMode", "none"},
        {"InitializationMethod", ""},
        {"thirdNodeImagePath", "D:\\n3"},
        {"thirdNodeAutoSynch", "1"},
        {"thirdNodeIP", "0X7f" + StorageNodes::AddressOf(3).substr(3)},
        {"thirdNodePort", "3261"},
        {"thirdNodeLogin", "root"},
        {"thirdNodePassword", Peer(3).password()},
        {"thirdNodeALUAOptimized", "0"},
        {"thirdNodeSyncInterface", "#p1=" + StorageNodes::AddressOf(1) + ":3260;#p2=" + StorageNodes::AddressOf(2) + ":3260"},
        {"thirdNodeHBInterface", "#p1=" + StorageNodes::AddressOf(1) + ":3262;#p2=" + StorageNodes::AddressOf(2) + ":3262"},
        {"thirdNodeChapType", "0"},
        {"thirdNodeChapLogin", ""},
        {"thirdNodeChapPassword", ""},
        {"thirdNodeMChapName", ""},
        {"thirdNodeMChapSecret", ""},
    };
    // A change first removes the parameter and then appends the new value, so a name occurs once
    // and the last change to it wins. Dropping a name that is not there does nothing.
    for (const auto& [name, value] : changes) {
      std::erase_if(pairs, [&](const auto& pair) { return pair.first == name; });
      if (value != kDrop) pairs.emplace_back(name, value);
    }
    LVStorageSettings& settings = ConfigurationManager::GetInstance()->m_settings;
    // The shared settings outlive a case, so the pool of the previous case is removed before its
    // successor is added; otherwise two pools would carry the same name. Pools with other names
    // stay.
    std::erase_if(settings.ConcretePools, [](const std::unique_ptr<LVStorageConcretePool>& pool) {
      std::string name;
      return pool->GetParameter("name", &name) && name == kPool;
    });
    auto pool = std::make_unique<LVStorageConcretePool>();
    pool->SetParameter("name", kPool);
    for (const auto& [name, value] : pairs) pool->SetParameter(name, value);
    settings.AddConcretePool(std::move(pool));
  }

  // Returns the creation's own result, 0 on success, and passes on just the partner list. The 512
  // given here is the same in every case, so a header with sectorSize 4096 shows that the header
  // follows the pool's SectorSize parameter.
  int Create(std::vector<LUMIVANE_HAPartner>* partners) {
    std::string file, deviceName = kName, deviceID, eui64;
    return resource_->CreateLumivaneHADeviceWithTargets(kName, 512, kBlocks, kSystem, kPool, &file, &deviceName,
                                                        &deviceID, &eui64, partners);
  }

  // Node n's first line that starts with `start`; "" when it got none.
  std::string LineOf(size_t n, const std::string& start) {
    // rfind with position 0 can match at the start of the line alone. The first such line wins, so
    // later lines with the same start are not looked at.
    for (const std::string& line : Peer(n).Lines()) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return "";
  }

  // Owns the peers; node n is at index n - 1.
  std::vector<std::unique_ptr<test_support::MirrorNodePeer>> nodes_;
};

TEST_F(MirroredCreationOnPeers, ThePoolDescriptionDecidesTheNodesAndWhatEachReceives) {
  // substr(3) cuts the leading 127, which 0x7f replaces as the same number in hexadecimal:
  // 127.B.0.2 becomes 0x7f.B.0.2. The description spells it 0X7F, so the names match only if the
  // creation lower-cases the host.
  const std::string node2Target = "iqn.2026-12.local.lumivane:0x7f" + StorageNodes::AddressOf(2).substr(3) + "-disk-ha2";
  const std::string node3Target = "iqn.2026-12.local.lumivane:0x7f" + StorageNodes::AddressOf(3).substr(3) + "-disk-ha3";
  struct Case {
    const char* what;
    Pairs changes;
    // Either 2 or 3; with 2, node 3 must receive no line at all.
    size_t nodes;
    std::vector<std::string> missing;  // the parameters lines name, once each
    std::string alua;                  // the marks every node's device gets
    std::string sectorSize;            // what the image headers get
  };
  Pairs noThird;
  for (const char* name : kThirdNodeNames) noThird.emplace_back(name, kDrop);
  // The base description has no SectorSize either, so this entry merely spells out the condition
  // of the case.
  noThird.emplace_back("SectorSize", kDrop);
  // Reading stops at the first third-node parameter that is missing: with all fourteen gone,
  // thirdNodeImagePath is the one reported, and a single gap is enough for two nodes. Marks are
  // inverted after being limited to 0 and 1: 1, 0, 0 gives "0,1,1", while -4, 2, +7 count as 0, 1,
  // 1 and give "1,0,0".
  const Case cases[] = {
      {"no third node and no sector size", noThird, 2, {"SectorSize", "thirdNodeImagePath"}, "0,1", "512"},
      {"thirteen of the fourteen", {{"thirdNodeHBInterface", kDrop}, {"SectorSize", "4096"}}, 2,
       {"thirdNodeHBInterface"}, "0,1", "4096"},
      {"all fourteen", {{"SectorSize", "512"}}, 3, {}, "0,1,1", "512"},
      {"marks below 1 and from 2 up",
       {{"firstNodeALUAOptimized", "-4"}, {"secondNodeALUAOptimized", "2"}, {"thirdNodeALUAOptimized", "+7"}}, 3,
       {"SectorSize"}, "1,0,0", "512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartNodes());
    DescribePool(c.changes);
    // The log grows over all cases, so the counts below look just at the part written after this
    // point.
    const size_t logBefore = LogText().size();
    std::vector<LUMIVANE_HAPartner> partners;
    ASSERT_EQ(Create(&partners), 0) << LogText().substr(logBefore);
    const std::string log = LogText().substr(logBefore);

    for (size_t n = 1; n <= c.nodes; ++n) {
      // The folder comes from path, partnerPath or thirdNodeImagePath, depending on the node, and
      // the file name from the device name.
      const std::string image = "D:\\n" + std::to_string(n) + "\\disk.img";
      EXPECT_EQ(LineOf(n, "control Duplane -CreateImage:"),
                "control Duplane -CreateImage:\"" + image + "\" -Size:\"8\"") << "node " << n;
      EXPECT_EQ(OptionOf(LineOf(n, "control Duplane -CreateHeader:\"\" -DeviceHeaderPath:\"D:\\n" +
                                       std::to_string(n) + "\\disk.lvdsk\""),
                         "sectorSize"),
                c.sectorSize)
          << "node " << n;
      // The list of marks is the same on every node, in node order; it does not start with the
      // receiving node.
      EXPECT_EQ(OptionOf(LineOf(n, "add Duplane1 "), "AluaNodeGroupStates"), c.alua) << "node " << n;
      EXPECT_EQ(OptionOf(LineOf(n, "add Duplane1 "), "PoolName"), kPool) << "node " << n;
    }
    EXPECT_EQ(OptionOf(LineOf(2, "addtarget "), "name"), node2Target) << "the partner host in lower case";
    // Node 2 must get its own partnerAuthChapPassword here, neither node 1's secret nor the mutual
    // one.
    EXPECT_EQ(OptionOf(LineOf(2, "permission -cmd:add"), "chapSecret"), "n2-secret-0002");
    if (c.nodes == 3) {
      EXPECT_EQ(OptionOf(LineOf(3, "addtarget "), "name"), node3Target);
    } else {
      EXPECT_TRUE(Peer(3).Lines().empty()) << "a two-node device asks no third node";
    }
    // The total and the single counts below belong together: each expected name is reported once,
    // and the equal total leaves no room for a report about another parameter.
    EXPECT_EQ(Occurrences(log, "Can't get '"), c.missing.size()) << log;
    for (const std::string& name : c.missing) {
      EXPECT_EQ(Occurrences(log, "Can't get '" + name + "' parameter for Storage Pool with name 'mirror'"), 1u) << log;
    }
    // The notice about the default is expected exactly when SectorSize is among the missing names,
    // as in the first and last case.
    const bool defaulted = std::find(c.missing.begin(), c.missing.end(), "SectorSize") != c.missing.end();
    EXPECT_EQ(Occurrences(log, "Using default value for device Sector Size = 512 ( Name 'disk' )."),
              defaulted ? 1u : 0u)
        << log;

    // The first node's own target leads the partner list, then the partner its device names.
    ASSERT_EQ(partners.size(), 2u);
    EXPECT_EQ(partners[0].TargetAlias, "disk-ha1");
    EXPECT_TRUE(partners[0].Channels.empty());
    // Three nodes also give two entries here, because the list follows what node 1 reports, and
    // StartNodes scripts it with node 2 as its one partner.
    EXPECT_EQ(partners[1].TargetName, node2Target);
    std::string alias, targetName, targetID;
    // Starts as true so that the check for false proves that the call wrote it.
    bool hidden = true;
    // The test adds no descriptor itself, so finding one shows that the creation recorded the new
    // device.
    EXPECT_EQ(resource_->GetHAPrimaryTargetParametersByHADeviceID("Duplane1-id1", &alias, &targetName, &targetID,
                                                                  &hidden),
              0);
    EXPECT_EQ(alias, "disk-ha1");
    EXPECT_FALSE(hidden);
    // The log has to stay free of the CHAP login names as well as the secrets.
    for (const char* secret : {"n1-secret-0001", "n2-secret-0002", "n2-mutual-0002", "n1user", "n2user"}) {
      EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(log.find(Peer(2).password()), std::string::npos);
  }
}

TEST_F(MirroredCreationOnPeers, ADescriptionTheCreationCannotUseSendsNothing) {
  // A mark must be a whole decimal number: "yes" and "1.0" are refused, while the other test has
  // "-4" and "+7" accepted. A bad mark of the third node fails the creation; it does not fall back
  // to two nodes as a missing parameter does.
  const struct {
    const char* what;
    Pairs changes;
    const char* line;
  } cases[] = {
      {"no first folder", {{"path", kDrop}}, "Can't get 'path' parameter"},
      {"no partner host", {{"partnerHostName", kDrop}}, "Can't get 'partnerHostName' parameter"},
      {"the last required missing", {{"InitializationMethod", kDrop}}, "Can't get 'InitializationMethod' parameter"},
      {"a mark that is no number", {{"secondNodeALUAOptimized", "yes"}},
       "the 'secondNodeALUAOptimized' parameter of Storage Pool 'mirror' is not a decimal number ('yes')"},
      {"a third node's mark that is no number", {{"thirdNodeALUAOptimized", "1.0"}},
       "the 'thirdNodeALUAOptimized' parameter of Storage Pool 'mirror' is not a decimal number ('1.0')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(StartNodes());
    DescribePool(c.changes);
    const size_t logBefore = LogText().size();
    std::vector<LUMIVANE_HAPartner> partners;
    EXPECT_EQ(Create(&partners), 1);
    // The search starts at logBefore, so a message left by an earlier case cannot satisfy it.
    EXPECT_NE(LogText().find(c.line, logBefore), std::string::npos) << LogText().substr(logBefore);
    EXPECT_TRUE(partners.empty());
    // Node 1 may have been contacted by now, so its lines are searched for device commands,
    // whereas nodes 2 and 3 must have received nothing.
    for (const std::string& line : Peer(1).Lines()) {
      EXPECT_EQ(line.find("Duplane"), std::string::npos) << line;
      EXPECT_EQ(line.find("dravolindriver"), std::string::npos) << line;
    }
    EXPECT_TRUE(Peer(2).Lines().empty());
    EXPECT_TRUE(Peer(3).Lines().empty());
  }
  // A storage system the model lacks is refused before the first node is reached.
  ASSERT_NO_FATAL_FAILURE(StartNodes());
  // The description is complete, which leaves the unknown system name as the reason for the
  // refusal.
  DescribePool({});
  std::vector<LUMIVANE_HAPartner> partners;
  std::string file, deviceName = kName, deviceID, eui64;
  EXPECT_EQ(resource_->CreateLumivaneHADeviceWithTargets(kName, 512, kBlocks, "Node_B2", kPool, &file, &deviceName,
                                                         &deviceID, &eui64, &partners),
            1);
  // Stricter than in the cases above: here even node 1 must not have received a line.
  EXPECT_TRUE(Peer(1).Lines().empty());
}

}  // namespace
}  // namespace cim_provider_e2e
