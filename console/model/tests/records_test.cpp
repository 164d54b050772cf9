/*
 * Checks the records that the console model makes from service replies, and a few value types
 * built straight from strings. The record tests mostly put a piece of XML through Parse into a
 * document owned by the test, hand the element to the parsing function and compare the fields of
 * the result. Device identities, access rule sources and CHAP texts are constructed directly
 * instead. The snapshot tests load a whole reply into a tree and search it, or link a very long
 * chain by hand to try searching and releasing it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/acl_rule_descriptors.h"
#include "console/model/chap_authentication_descriptor.h"
#include "console/model/device_id.h"
#include "console/model/fb_item_field.h"
#include "console/model/reply_records.h"
#include "console/model/snapshot.h"
#include "console/model/tests/model_fixtures.h"

namespace {

using model_testing::Parse;

TEST(ReplyRecords, NumaNodeTexts) {
  struct Case {
    const char* text;
    const char* nodeNumber;
    const char* valid;
    const char* cores;
  };
  // Pairs are split at commas, and a key must match exactly to set its field. With
  // "NodeNumber:1,NodeNumber:2" the later pair wins and gives "2"; an unknown key such as "Other"
  // is passed over without disturbing the pairs after it; a key with no colon sets nothing. Fields
  // that are not named stay empty.
  const Case cases[] = {
      {"NodeNumber:1,Valid:1,CoresCount:8", "1", "1", "8"},
      {"Valid:0", "", "0", ""},
      {"nodenumber:1", "", "", ""},  // keys compare with case
      {"NodeNumber:1,NodeNumber:2", "2", "", ""},
      {"::NodeNumber:3,CoresCount:4", "3", "", "4"},  // a key's leading ":" skipped
      {"NodeNumber:3,,CoresCount:4", "3", "", ""},  // but not a ",": the key is ",CoresCount"
      {"Other:9,Valid:1", "", "1", ""},
      {"NodeNumber", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    xml::XmlDocument document;
    const SharedPtr<NumaNodeDescr> node =
        ParseNumaNode(Parse(document, std::string("<NumaNode>") + c.text + "</NumaNode>"));
    ASSERT_NE(node.Get(), nullptr);
    EXPECT_EQ(node->nodeNumber, c.nodeNumber) << c.text;
    EXPECT_EQ(node->valid, c.valid) << c.text;
    EXPECT_EQ(node->coresCount, c.cores) << c.text;
  }
  // An empty element still gives a record, so callers get an object here, unlike ParseExpFeature
  // below, which gives none.
  EXPECT_NE(ParseNumaNode(xml::XmlElement()).Get(), nullptr);
}

TEST(ReplyRecords, FeaturesAndLogicalUnits) {
  xml::XmlDocument document;
  // A feature needs both its module and its status: with the status absent there is no record at
  // all, rather than one with an empty field.
  EXPECT_EQ(ParseExpFeature(Parse(document, "<expfeature><module>m</module></expfeature>")).Get(), nullptr);
  EXPECT_EQ(ParseExpFeature(xml::XmlElement()).Get(), nullptr);
  const SharedPtr<ExpFeatureDescr> feature =
      ParseExpFeature(Parse(document, "<expfeature><module>m</module><status>on</status></expfeature>"));
  ASSERT_NE(feature.Get(), nullptr);
  EXPECT_EQ(feature->module + "/" + feature->status, "m/on");

  const SharedPtr<LUnitDescr> unit = ParseLUnit(Parse(
      document, "<LUnit><LUN>2</LUN><Mounted>YES</Mounted><DeviceName>d</DeviceName></LUnit>"));
  EXPECT_EQ(unit->lun, "2");
  EXPECT_EQ(unit->readOnly, "");
  EXPECT_TRUE(unit->IsMounted());
  EXPECT_EQ(unit->deviceName, "d");
  const SharedPtr<LUnitDescr> attributed = ParseLUnit(Parse(
      document, "<LUnit LUN=\"4\" LUNSize=\"\" Mounted=\"true\"><LUNSize>9</LUNSize><DeviceName>e</DeviceName></LUnit>"));
  // The joined text is "4||e": LUN comes from its attribute, LUNSize from its empty attribute
  // although a child holds 9, and DeviceName from the child because there is no such attribute.
  EXPECT_EQ(attributed->lun + "|" + attributed->lunSize + "|" + attributed->deviceName, "4||e")
      << "an attribute, even an empty one, before a child";
  // The text "true" does not count as mounted, while "YES" in the unit above does.
  EXPECT_FALSE(attributed->IsMounted());
  EXPECT_EQ(ParseLumiPackContainer(Parse(document, "<LumiPackContainer><LPContainerPath>C:\\p</LPContainerPath>"
                                                   "</LumiPackContainer>"))->containerPath, "C:\\p");
}

TEST(ReplyRecords, AccessRuleSourcesTellTheirKind) {
  struct Case {
    const char* text;
    int kind;
  };
  // The "iqn." form is recognised in lower case only, so the same name in capitals falls to
  // kOther, together with plain host names and the empty text.
  const Case cases[] = {
      {"10.0.0.5", ACLRuleDescriptorFROM::kAddress},
      {"iqn.2026-12.local.lumivane:host", ACLRuleDescriptorFROM::kIqn},
      {"IQN.2026-12.local.lumivane:host", ACLRuleDescriptorFROM::kOther},
      {"server01", ACLRuleDescriptorFROM::kOther},
      {"", ACLRuleDescriptorFROM::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(ACLRuleDescriptorFROM(c.text).GetKind(), c.kind) << c.text;
  EXPECT_EQ(ACLRuleDescriptorTO(0, "iqn.t").GetValue(), "iqn.t");
}

TEST(ReplyRecords, DeviceIdentityChapAndBrowserField) {
  const HostID host("NODE1", "10.0.0.5", "3261");
  // The host name plays no part in the comparison ("NODE1" against "x"), and the device name is
  // compared without case. Address and port do count, as the differing port 3262 shows next.
  EXPECT_TRUE(DeviceID(host, "ImageFile1").IsSameDeviceID(DeviceID(HostID("x", "10.0.0.5", "3261"), "imagefile1")));
  const DeviceID otherPort(HostID("NODE1", "10.0.0.5", "3262"), "imagefile1");
  EXPECT_FALSE(DeviceID(host, "imagefile1").IsSameDeviceID(otherPort));
  EXPECT_TRUE(DeviceID().IsEmpty());
  // A device name alone is enough to make an identity non-empty, even with an empty host.
  EXPECT_FALSE(DeviceID(HostID(), "d").IsEmpty());
  const DeviceID copy(DeviceID(host, "d"));
  // The key is made of address and port only, so hosts that differ just in name share one key.
  EXPECT_EQ(copy.GetHostID().GetKey(), "10.0.0.5:3261");

  CHAPAuthenticationDescriptor chap("local", "localsecret", "peer", "peersecret");
  struct Case {
    const char* name;
    const char* value;
  };
  // Property names match without case but must match whole: "Secret" is only part of two names, so
  // it gives the default, as the empty name does. The first entry spells out Case because the
  // element type of the list is deduced from it; bare braces would give the compiler nothing to
  // deduce from.
  for (const Case& c : {Case{"peersecret", "peersecret"}, {"LOCALNAME", "local"}, {"LocalSecret", "localsecret"},
                        {"PeerName", "peer"}, {"Secret", "default"}, {"", "default"}}) {
    EXPECT_EQ(chap.GetProperty(c.name, "default"), c.value) << c.name;
  }
  chap.Clear();
  EXPECT_EQ(chap.GetLocalName() + chap.GetLocalSecret() + chap.GetPeerName() + chap.GetPeerSecret(), "");

  const FBItemField field("FB_FIELD_SHARE_FOLDER", "Share folder");
  EXPECT_EQ(field.GetId(), "FB_FIELD_SHARE_FOLDER");
  EXPECT_EQ(field.GetCaption(), "Share folder");
}

std::string Snapshot(int id, int parent, const std::string& name) {
  // The name goes into the XML unescaped, so callers must pass text without markup characters.
  return "<snapshot><id>" + std::to_string(id) + "</id><parent>" + std::to_string(parent) +
         "</parent><name>" + name + "</name></snapshot>";
}

TEST(SnapShots, AForestFromTheReply) {
  SnapShotsTree tree;
  // Order matters in this reply. Snapshot 3 finds its parent 2 already read and 4 finds 3, but 6
  // names parent 5, which comes only after it, so 6 is dropped. Parent 0 means top level, which
  // leaves 1, 2 and 5 as the three roots.
  ASSERT_TRUE(tree.Load("<response><is_device_busy>1</is_device_busy><snapshots>" + Snapshot(1, 0, "first") +
                        Snapshot(2, 0, "second") + Snapshot(3, 2, "under second") + Snapshot(4, 3, "deeper") +
                        Snapshot(6, 5, "orphan") + Snapshot(5, 0, "late parent") + "</snapshots></response>"));
  ASSERT_EQ(tree.GetRoots().size(), 3u);
  ASSERT_NE(tree.FindById(4).Get(), nullptr);
  EXPECT_EQ(tree.FindById(4)->GetName(), "deeper");
  // The busy value stands once in the reply, outside the snapshots, yet it is found even on a
  // snapshot three levels down.
  EXPECT_EQ(tree.FindById(4)->GetDeviceBusy(), 1);
  EXPECT_EQ(tree.FindById(2)->GetChildren().size(), 1u);
  EXPECT_EQ(tree.FindById(6).Get(), nullptr) << "a child before its parent is left out";
  EXPECT_EQ(tree.FindByName("second")->GetId(), 2);
  EXPECT_EQ(tree.FindByName("deeper").Get(), nullptr) << "only roots";
  EXPECT_EQ(tree.FindByName("").Get(), nullptr);

  SnapShotsTree unchanged;
  // Load returns true for replies that hold no snapshots, even for text that is not XML, so its
  // result does not tell whether anything was read; the roots do.
  for (const char* reply : {"not xml", "<other/>", "<response/>", ""}) EXPECT_TRUE(unchanged.Load(reply));
  EXPECT_TRUE(unchanged.GetRoots().empty());
  SnapShotsTree idle;
  idle.Load("<response><snapshots>" + Snapshot(1, 0, "a") + "</snapshots></response>");
  EXPECT_EQ(idle.FindById(1)->GetDeviceBusy(), 0);
}

TEST(SnapShots, ADeepChainIsSearchedAndReleasedWithoutRecursion) {
  // Deeper than a recursive search or release could go on a thread's stack; only the deepest
  // snapshot has an id of its own.
  constexpr int kDepth = 300000;
  xml::XmlDocument document;
  SnapShotsTree tree;
  SharedPtr<SnapShot> last(new SnapShot());
  tree.AddSnapshot(last);
  // The first snapshot is already in the tree, so the loop adds 299999 more, each the only child
  // of the one before. The deepest one, added after the loop, is number 300001.
  for (int depth = 1; depth < kDepth; ++depth) {
    SharedPtr<SnapShot> next(new SnapShot());
    last->AddChild(next);
    last = next;
  }
  SharedPtr<SnapShot> deepest(new SnapShot());
  deepest->ReadFromXml(Parse(document, Snapshot(7, 1, "deepest")));
  last->AddChild(deepest);
  // Drops the test's own reference to the end of the chain.
  last = SharedPtr<SnapShot>();
  ASSERT_NE(tree.FindById(7).Get(), nullptr);
  EXPECT_EQ(tree.FindById(7)->GetName(), "deepest");
  // An id that nothing has forces the search through the whole chain before it can give up.
  EXPECT_EQ(tree.FindById(8).Get(), nullptr);
}

}  // namespace
