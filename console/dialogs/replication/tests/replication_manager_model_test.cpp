// The replication manager's node model and its reading of the device information: the model's
// answers, the storage type, the manager's queries, the document read into nodes (against the
// scripted peer, which also answers the partners' control addresses and lists the device), a
// device that is not mirrored yet, and every required element missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dialogs/replication/ha_nodes_description.h"
#include "console/dialogs/replication/partner_control_interfaces.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/dialogs/replication/tests/manager_over_peer.h"

namespace {

using namespace manager_testing;
using device_info_xml::Document;
using device_info_xml::Node;

// The names are written after `texts` is taken over, so `host` and `target` win over entries of
// the same key.
Node Partner(const std::string& host, const std::string& target, device_info_xml::Texts texts = {}) {
  Node node;
  node.texts = std::move(texts);
  node.texts["host_name"] = host;
  node.texts["target_name"] = target;
  return node;
}

// Unknown nodes give "" for texts and null for maps and lists, so a caller has to test the pointer
// before using it. The second half shows that nodes are shared: the model and its callers work on
// the same map.
TEST(ReplicationManagerModel, AnEmptyModelAnswersEmptyTextsAndCreatesNothing) {
  HANodesDescription model;
  EXPECT_EQ(model.GetLocalNodeId(), "");
  EXPECT_EQ(model.GetHostName("1"), "");
  EXPECT_EQ(model.GetSerialId(), "");
  EXPECT_EQ(model.GetNodeProperties("1").Get(), nullptr);
  EXPECT_EQ(model.GetNodeChannels("1", "sync_channels").Get(), nullptr);
  model.SetNodeProperty("2", "host_name", "x");
  model.SetHostName("2", "y");
  EXPECT_EQ(model.GetNodeCount(), 0u) << "a setter adds no node";

  SharedPtr<NodeProperties> local(new NodeProperties{{"node_id", "1"}, {"image_file_path", "C:\\a.img"}});
  model.AddNode("1", local);
  // The image path and serial id are those of the local node, so they need this id as well as the
  // node added above.
  model.SetLocalNodeId("1");
  EXPECT_EQ(model.GetImagePath(), "C:\\a.img");
  (*model.GetNodeProperties("1"))["serial_id"] = "S1";
  EXPECT_EQ(model.GetSerialId(), "S1") << "the getter hands out the stored map";
  model.SetHostName("1", "NODE1");
  // The setter wrote into the map the test still holds, not into a copy.
  EXPECT_EQ((*local)["host_name"], "NODE1");
  SharedPtr<NodeChannels> channels(new NodeChannels{
      {"heartbeat_channels", SharedPtr<std::vector<channel_info>>(new std::vector<channel_info>{{"10.1.0.2", "3260", "yes"}})}});
  model.SetNodeChannels("1", channels);
  EXPECT_EQ(model.GetNodeChannels("1", "heartbeat_channels")->size(), 1u);
  // Null means the node has no list of that kind; a kind that is present without channels gives an
  // empty list instead.
  EXPECT_EQ(model.GetNodeChannels("1", "sync_channels").Get(), nullptr);
  model.Clear();
  EXPECT_EQ(model.GetNodeCount(), 0u);
  EXPECT_EQ(model.GetNodeChannels("1", "heartbeat_channels").Get(), nullptr);
  EXPECT_EQ(model.GetLocalNodeId(), "1") << "the local id stays";
}

// The tests script the peer's replies first and then let a manager parse a document. Manager()
// takes the whole way through the device list and the device information; tests that need only the
// parsing build a manager themselves and hand it the text.
class ReplicationManagerParsing : public ManagerOverPeer {
 protected:
  // A manager for the device the peer lists, its device found.
  std::unique_ptr<ReplicationManagerDialog> Manager() {
    auto manager = std::make_unique<ReplicationManagerDialog>(host_, &device_);
    // EXPECT_ because ASSERT_ returns without a value and does not compile in a function that
    // returns one.
    EXPECT_EQ(manager->ResolveDevice(), kDeviceId);
    // The test parses the document itself afterwards. Fetching does not ask for the partners'
    // addresses: the first test below counts one such request after both steps.
    manager->FetchDeviceInfo();
    return manager;
  }
};

// The answer has a fixed spelling whatever the name uses: "RAMDRIVE7" gives "RamDrive" and
// "imagefile-LSFS-1" gives "lsfs". A name with none of the words, the empty one included, gives ""
// and a log entry.
TEST_F(ReplicationManagerParsing, DetectStorageTypeFindsTheFirstOfItsWordsInAnyCase) {
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"imagefile-LSFS-1", "lsfs"},     {"VORLANSET over lsfs", "Vorlanset"}, {"lsfs on a ramdrive", "lsfs"},
      {"RAMDRIVE7", "RamDrive"},        {"vorlanset", "Vorlanset"},           {"", ""},
      {"Duplane", ""},
  };
  for (const auto& c : cases) {
    // Started again for each name, so that a message logged for an earlier one does not count
    // here.
    CaptureLog();
    EXPECT_EQ(DetectStorageType(c.name), c.type) << c.name;
    const bool logged = Log().find("ReplicationManager: Failed to detect storage type!") != std::string::npos;
    EXPECT_EQ(logged, std::string(c.type).empty()) << c.name;
  }
}

// The local node is 1 and the partners follow as 2, 3 and 4. The differing priorities, channels
// and control addresses let the checks below tell the nodes apart.
TEST_F(ReplicationManagerParsing, ThreePartnersAreNodesTwoToFourInDocumentOrderWithTheirChannels) {
  Node first = Partner("NODE2", "iqn.p2", {{"node_priority", "1"}, {"node_type", "1"}});
  first.heartbeat = {{"10.1.0.2", "3260", "yes"}};
  Node second = Partner("NODE3", "iqn.p3", {{"node_priority", "2"}});
  second.sync = {{"10.2.0.3", "3260", "no"}, {"10.2.0.4", "", ""}};
  Node third = Partner("NODE4", "iqn.p4", {{"node_priority", "x"}});
  const std::string reply = Document({{"node_priority", "0"}, {"host_name", "NODE1"}, {"node_type", "1"}},
                                     {first, second, third});
  // A channel with neither attributes nor children is none; one with only an address is one.
  std::string withOddChannels = reply;
  // The single channel with empty attributes is swapped for two: the bare one is dropped and the
  // one with just an address reads as port "" and valid "". Node 3 therefore still ends up with
  // two synchronisation channels. If the text were not found, replace would throw.
  withOddChannels.replace(withOddChannels.find("<channel ip=\"10.2.0.4\" port=\"\" valid=\"\"/>"),
                          std::string("<channel ip=\"10.2.0.4\" port=\"\" valid=\"\"/>").size(),
                          "<channel/><channel ip=\"10.2.0.4\"/>");
  AnswerDeviceInfo(withOddChannels);
  // The second name is in lower case and the third entry has no port, for the two rules checked
  // further down.
  AnswerInterfaces(ControlReply::Ok()
                       .Field("PartnerNodeHostName1", "NODE2").Field("PartnerNodePort1", "3261")
                       .Field("PartnerNodeNetInterfaces1", "10.0.0.2")
                       .Field("PartnerNodeHostName2", "node3").Field("PartnerNodePort2", "3270")
                       .Field("PartnerNodeNetInterfaces2", "10.0.0.3;10.0.1.3")
                       .Field("PartnerNodeHostName3", "NODE4").Field("PartnerNodeNetInterfaces3", "10.0.0.4"));
  auto manager = Manager();
  ASSERT_TRUE(manager->ParseDeviceInfo(withOddChannels));
  // One request covers all three partners.
  EXPECT_EQ(Sent(InterfacesLine()), 1u);
  const HANodesDescription& model = manager->GetNodesDescription();
  EXPECT_EQ(manager->GetLocalNodeId(), "1");
  EXPECT_EQ(model.GetLocalNodeId(), "1");
  EXPECT_EQ(model.GetNodeProperty("1", "node_id"), "1");
  EXPECT_EQ(model.GetHostName("1"), "NODE1");
  // NodeIdOrder is part of the map's type, so the expected map has to name it too.
  EXPECT_EQ(manager->GetPartnerTargets(),
            (std::map<std::string, std::string, NodeIdOrder>{{"2", "iqn.p2"}, {"3", "iqn.p3"}, {"4", "iqn.p4"}}));
  for (const char* id : {"2", "3", "4"}) EXPECT_EQ(model.GetNodeProperty(id, "node_id"), id);
  EXPECT_EQ(*model.GetNodeChannels("3", "sync_channels"),
            (std::vector<channel_info>{{"10.2.0.3", "3260", "no"}, {"10.2.0.4", "", ""}}));
  ASSERT_NE(model.GetNodeChannels("2", "sync_channels").Get(), nullptr) << "an empty list is still a list";
  EXPECT_TRUE(model.GetNodeChannels("2", "sync_channels")->empty());
  // The control addresses by the names the server gives (in any case); the third without a port
  // gets neither.
  EXPECT_EQ(model.GetControlPort("2"), "3261");
  EXPECT_EQ(model.GetControlInterfaces("3"), "10.0.0.3;10.0.1.3");
  EXPECT_EQ(model.GetControlPort("4"), "");
  EXPECT_EQ(model.GetControlInterfaces("4"), "");

  // The highest priority plus one: of 0, 1, 2 and x the highest is 2, which gives 3.
  EXPECT_EQ(manager->GetNextNodePriority(), "3") << "x counts as 0";
  EXPECT_EQ(manager->GetNodeAddresses("2"), "NODE2;10.0.0.2;10.1.0.2");
  EXPECT_EQ(manager->GetNodeAddresses("4"), "NODE4;") << "no control addresses: an empty item";
  EXPECT_EQ(manager->GetNodeAddresses("3"), "NODE3;10.0.0.3;10.0.1.3;10.2.0.3;10.2.0.4");
  std::string hosts, priorities, types, ids;
  // Each call appends to all four strings, with the separator in front, so the first call passes
  // an empty one. Node 3 has no type here and adds an empty item, "1;1;", which keeps the
  // positions of the four lists in step.
  manager->AppendNodeValues("1", "", hosts, priorities, types, ids);
  manager->AppendNodeValues("2", ";", hosts, priorities, types, ids);
  manager->AppendNodeValues("3", ";", hosts, priorities, types, ids);
  EXPECT_EQ(hosts + "|" + priorities + "|" + types + "|" + ids, "NODE1;NODE2;NODE3|0;1;2|1;1;|1;2;3");
  // The partners' CHAP values stay in the model for the replica's steps.
  EXPECT_EQ(model.GetAuthChapType("2"), "None");
}

// An empty partner list is a valid document, unlike one without the partner_nodes element. The
// next priority is 4 + 1 = 5, and with no partner to fail the check the links count as valid.
TEST_F(ReplicationManagerParsing, WithoutPartnersTheModelHoldsTheLocalNodeAndNothingIsAskedOfThem) {
  const std::string reply = Document({{"node_priority", "4"}}, {});
  AnswerDeviceInfo(reply);
  auto manager = Manager();
  ASSERT_TRUE(manager->ParseDeviceInfo(reply));
  EXPECT_EQ(manager->GetNodesDescription().GetNodeCount(), 1u);
  EXPECT_TRUE(manager->GetPartnerTargets().empty());
  EXPECT_EQ(Sent(InterfacesLine()), 0u);
  EXPECT_EQ(manager->GetNextNodePriority(), "5");
  EXPECT_TRUE(manager->ArePartnerLinksValid());
}

// A partner passes when neither flag is empty and at least one is something other than "no" in any
// case; even "maybe" will do. One failing partner makes the whole answer false, as in the sixth
// case, where the first partner is fine.
TEST_F(ReplicationManagerParsing, PartnerLinksAreValidUnlessAFlagIsEmptyOrBothSayNo) {
  const struct {
    std::vector<std::pair<const char*, const char*>> flags;  // per partner: sync, heartbeat
    bool valid;
  } cases[] = {
      {{{"no", "NO"}}, false},
      {{{"no", "yes"}}, true},
      {{{"yes", "No"}}, true},
      {{{"no", ""}}, false},
      {{{"", "yes"}}, false},
      {{{"yes", "yes"}, {"nO", "no"}}, false},
      {{{"yes", "yes"}, {"yes", "maybe"}}, true},
  };
  // The partners' control addresses cannot be had here, yet parsing still succeeds: that request
  // is an extra and not a condition.
  AnswerInterfaces(ControlReply::Failure(400, "Failed"));
  for (const auto& c : cases) {
    std::vector<Node> partners;
    for (const auto& [sync, heartbeat] : c.flags) {
      // The number of partners so far gives distinct names: n0 with iqn.t0, then n1 with iqn.t1.
      const std::string n = std::to_string(partners.size());
      partners.push_back(Partner("n" + n, "iqn.t" + n,
                                 {{"is_exist_sync_valid_connection", sync}, {"is_exist_heartbeat_valid_connection", heartbeat}}));
    }
    const std::string reply = Document({}, partners);
    ReplicationManagerDialog manager(host_, &device_);
    ASSERT_TRUE(manager.ParseDeviceInfo(reply));
    EXPECT_EQ(manager.ArePartnerLinksValid(), c.valid) << reply;
  }
}

// A gap in the local node rejects the document as a whole, while a gap in a partner costs that
// partner alone. The element names come from the same lists the code offers, so an element added
// there is tested too.
TEST_F(ReplicationManagerParsing, AReplyLackingARequiredElementFillsNothingOrLeavesThatPartnerOut) {
  for (const std::string& element : LocalNodeRequiredElements()) {
    CaptureLog();
    ReplicationManagerDialog manager(host_, &device_);
    // The third argument leaves the element out of the local node. The intact partner is there to
    // show that nothing of the document is kept, not even that.
    EXPECT_FALSE(manager.ParseDeviceInfo(Document({}, {Partner("n2", "iqn.t2")}, {element}))) << element;
    EXPECT_EQ(manager.GetNodesDescription().GetNodeCount(), 0u) << element;
    EXPECT_NE(Log().find("lacks \"" + element + "\""), std::string::npos) << element;
  }
  {
    CaptureLog();
    ReplicationManagerDialog manager(host_, &device_);
    // The last argument drops the partner_nodes element itself, which is an error where an empty
    // one is not.
    EXPECT_FALSE(manager.ParseDeviceInfo(Document({}, {}, {}, false)));
    EXPECT_NE(Log().find("lacks \"partner_nodes\""), std::string::npos);
  }
  AnswerInterfaces(ControlReply::Failure(400, "Failed"));
  for (const std::string& element : PartnerNodeRequiredElements()) {
    CaptureLog();
    Node broken = Partner("n3", "iqn.t3");
    // The broken partner stands between two intact ones, so that a gap in the ids would show.
    broken.without.insert(element);
    ReplicationManagerDialog manager(host_, &device_);
    EXPECT_TRUE(manager.ParseDeviceInfo(Document({}, {Partner("n2", "iqn.t2"), broken, Partner("n4", "iqn.t4")})))
        << element;
    // n4 moves up to id 3; the id is given to partners that were read, not to places in the
    // document.
    EXPECT_EQ(manager.GetPartnerTargets(),
              (std::map<std::string, std::string, NodeIdOrder>{{"2", "iqn.t2"}, {"3", "iqn.t4"}}))
        << element << ": the others keep consecutive ids";
    // The log counts places in the document from 1, so the broken partner is 2 there, although the
    // node with id 2 is the intact one before it.
    EXPECT_NE(Log().find("partner node 2 lacks \"" + element + "\""), std::string::npos) << element;
  }
  // What is no device information at all leaves the model empty, as the refresh emptied it.
  for (const char* unreadable : {"", "not xml", "<other/>"}) {
    ReplicationManagerDialog manager(host_, &device_);
    // True with an empty model, in contrast to the false for a missing element above.
    EXPECT_TRUE(manager.ParseDeviceInfo(unreadable)) << unreadable;
    EXPECT_EQ(manager.GetNodesDescription().GetNodeCount(), 0u) << unreadable;
  }
}

// The local node is built from the device's own record in the list, not from the reply. "size" is
// in MiB: 10 gives 10 * 1048576 = 10485760. A leading 0 makes it octal, so 010 is 8 MiB, and 0x10
// is 16 MiB; a number too large gives 0. The high and low halves join as 1 * 2^32 + 0 =
// 4294967296, and a missing low half gives 0.
TEST_F(ReplicationManagerParsing, ADeviceThatIsNotMirroredYetIsTheLocalNodeOfItsRecord) {
  const struct {
    const char* type;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::vector<std::pair<std::string, std::string>> expected;  // "" value: absent
  } cases[] = {
      {"RamDrive", {{"size", "10"}},
       {{"device_size", "10485760"}, {"cache_mode", "none"}, {"cache_size", "0"}, {"cache_block_expiry_period", "0"}}},
      {"RamDrive", {{"size", "010"}}, {{"device_size", "8388608"}}},
      {"RamDrive", {{"size", "0x10"}}, {{"device_size", "16777216"}}},
      {"RamDrive", {{"size", "99999999999999999"}}, {{"device_size", "0"}}},
      {"Vorlanset", {{"ImageSizeHigh", "1"}, {"ImageSizeLow", "0"}, {"CacheSizeMB", "64"}, {"CacheMode", "wb"},
                     {"CacheBlockExpiryPeriodMS", "5000"}, {"file", "My Computer\\C\\disk.img"}},
       {{"device_size", "4294967296"}, {"cache_size", "64"}, {"cache_mode", "wb"},
        {"cache_block_expiry_period", "5000"}, {"image_file_path", "My Computer\\C\\disk.img"}}},
      {"Vorlanset", {{"ImageSizeHigh", "1"}, {"file", "DefaultHeaderPath\\x"}},
       {{"device_size", "0"}, {"image_file_path", ""}}},
      // A service's image-file device: its size in MiB (and in bytes as "Size").
      {"Vorlanset", {{"size", "16"}, {"Size", "16777216"}, {"file", "C:\\images\\plain.img"}},
       {{"device_size", "16777216"}, {"image_file_path", "C:\\images\\plain.img"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"DeviceName", kDeviceName}, {"DeviceId", kDeviceId}, {"DeviceType", c.type}};
    fields.insert(fields.end(), c.parameters.begin(), c.parameters.end());
    // The peer's list is replaced for each case and has to be in place before ResolveDevice reads
    // it.
    ListDevices({fields});
    // No description, or the one a service gives of another plug-in's device: its own pairs.
    for (const char* reply : {"<response code=\"200\"/>",
                              "<response code=\"200\" ext_code=\"0\"><device_info><DeviceName>plain</DeviceName>"
                              "<file>C:\\x.img</file><size>4</size></device_info></response>"}) {
      ReplicationManagerDialog manager(host_, &device_);
      // Without this the manager has no record to take the values from.
      ASSERT_EQ(manager.ResolveDevice(), kDeviceId);
      ASSERT_TRUE(manager.ParseDeviceInfo(reply)) << reply;
      const HANodesDescription& model = manager.GetNodesDescription();
      EXPECT_EQ(model.GetNodeCount(), 1u) << reply;
      // Priority 0, type 1 and the host's own name are given to the node in each case, whatever
      // the record holds.
      EXPECT_EQ(model.GetNodePriority("1"), "0");
      EXPECT_EQ(model.GetNodeType("1"), "1");
      EXPECT_EQ(model.GetHostName("1"), host_.GetHostName());
      for (const auto& [key, value] : c.expected) {
        const SharedPtr<NodeProperties> local = model.GetNodeProperties("1");
        // The count is checked apart from the value, since GetNodeProperty gives "" both for an
        // absent key and for an empty text.
        EXPECT_EQ(local->count(key), value.empty() ? 0u : 1u) << c.type << " " << key;
        EXPECT_EQ(model.GetNodeProperty("1", key), value) << c.type << " " << key;
      }
    }
  }
}

// The opened device carries a name and no id, so it is looked up in the peer's list without regard
// to case. Its entry names a parent, and the id returned is the parent's and not "s1".
TEST_F(ReplicationManagerParsing, TheManagedDeviceIsTheDeviceOrTheParentItNames) {
  ListDevices({{{"DeviceName", "snap-of-mirror"}, {"DeviceId", "s1"}, {"DeviceType", "Duplane"}, {"parent", "MIRROR1"}},
               {{"DeviceName", kDeviceName}, {"DeviceId", kDeviceId}, {"DeviceType", "Duplane"}}});
  Device opened;
  opened.SetParameter("DeviceName", "SNAP-OF-MIRROR");
  ReplicationManagerDialog manager(host_, &opened);
  EXPECT_EQ(manager.ResolveDevice(), kDeviceId);
  ASSERT_NE(manager.GetManagedDevice().Get(), nullptr);
  EXPECT_EQ(manager.GetManagedDevice()->GetDeviceName(), kDeviceName);

  Device unknown;
  unknown.SetParameter("DeviceName", "gone");
  // A name the list does not have gives an empty id rather than some other device.
  EXPECT_EQ(ReplicationManagerDialog(host_, &unknown).ResolveDevice(), "");
  CaptureLog();
  // A null device may be passed in; resolving it gives an empty id and a log line.
  ReplicationManagerDialog none(host_, nullptr);
  EXPECT_EQ(none.ResolveDevice(), "");
  EXPECT_NE(Log().find("ReplicationManagerDialog>> m_iDevice = null!"), std::string::npos);
}

// An entry with a name goes to a partner of that name, in any case, and is dropped if there is
// none. An entry without a name goes by its place: entry 1 to node 2, entry 2 to node 3. Without a
// port neither value is stored, while a port without addresses is kept.
TEST(ReplicationManagerControlInterfaces, PartnersAreMatchedByNameAndByPositionOnlyWithoutOne) {
  // Partners on one machine share its name: each takes the entry of its own position.
  {
    HANodesDescription nodes;
    // All three nodes share the name "vm", so the name alone cannot tell nodes 2 and 3 apart.
    for (const char* id : {"1", "2", "3"}) nodes.AddNode(id, SharedPtr<NodeProperties>(new NodeProperties{{"host_name", "vm"}}));
    StorePartnerControlInterfaces({{"vm", "3261", "127.0.0.2"}, {"VM", "3262", "127.0.0.3"}}, nodes);
    EXPECT_EQ(nodes.GetControlInterfaces("2") + "|" + nodes.GetControlInterfaces("3"), "127.0.0.2|127.0.0.3");
    EXPECT_EQ(nodes.GetControlPort("3"), "3262");
  }
  // Builds a new model with new maps for each case, so that ports stored by one case cannot show
  // up in the next.
  const auto model = [] {
    HANodesDescription nodes;
    nodes.SetLocalNodeId("1");
    for (const char* id : {"1", "2", "3", "4"}) {
      nodes.AddNode(id, SharedPtr<NodeProperties>(new NodeProperties{{"host_name", std::string("host") + id}}));
    }
    return nodes;
  };
  const struct {
    const char* name;
    // std::nullopt stands for a field the reply did not have, which differs from an empty text. In
    // the last case both entries name host3: the earlier one, 1003 with x, is kept and the later
    // one does not replace it.
    PartnerControlInterfaces reported;
    std::vector<std::string> ports;  // of nodes 2 to 4
    std::vector<std::string> interfaces;
  } cases[] = {
      {"by names in another order",
       {{"host4", "1004", "10.0.0.4"}, {"HOST2", "1002", "10.0.0.2"}, {"host3", "1003", std::nullopt}},
       {"1002", "1003", "1004"},
       {"10.0.0.2", "", "10.0.0.4"}},
      {"by position without names",
       {{std::nullopt, "1002", "a"}, {std::nullopt, std::nullopt, "b"}, {std::nullopt, "1004", "c"}},
       {"1002", "", "1004"},
       {"a", "", "c"}},
      {"a name no partner has", {{"elsewhere", "9", "z"}}, {"", "", ""}, {"", "", ""}},
      {"one name for two partners, the first at another position",
       {{"host3", "1003", "x"}, {"host3", "1013", "y"}},
       {"", "1003", ""},
       {"", "x", ""}},
  };
  for (const auto& c : cases) {
    HANodesDescription nodes = model();
    StorePartnerControlInterfaces(c.reported, nodes);

    for (size_t i = 0; i < 3; ++i) {
      // The partners start at node 2, so index 0 of the expected lists is node 2 and index 2 is
      // node 4.
      const std::string id = std::to_string(i + 2);
      EXPECT_EQ(nodes.GetControlPort(id), c.ports[i]) << c.name << " " << id;
      EXPECT_EQ(nodes.GetControlInterfaces(id), c.interfaces[i]) << c.name << " " << id;
    }
  }
}

}  // namespace
