/*
 * Checks that values set through the element objects survive both in the live XML tree and in a
 * saved and reloaded copy. The single test runs a table of write and check pairs against one
 * storage and one node. The writes share that pair and build on one another: the storage id set by
 * the first entry is what later references resolve to, so the order of the table matters. After
 * the live pass the document is saved and loaded, and the same checks run on elements found in the
 * new tree. Finally the raw file text is searched to see how the passwords were stored.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_document.h"
#include "mirror_plugin/header/xml_elements.h"
#include "mirror_plugin/header/xml_nodes.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

// A header document with one system storage and one node, made through the element objects.
class XmlBindingTest : public testing::HeaderFixture {
 protected:
  // The base set-up runs first. The tree built here mirrors the paths that Storage() and Node()
  // query after a reload, so a changed level must be changed in both places.
  void SetUp() override {
    HeaderFixture::SetUp();
    document_ = NewHeaderXmlDocument();
    XmlNode* root = xmlDocGetRootElement(document_.get());
    XmlNode* storages = AppendChildElement(
        AppendChildElement(AppendChildElement(root, "system"), "resources"), "storages");
    storage_node_ = AppendChildElement(storages, "storage");
    node_node_ = AppendChildElement(root, "node");
  }

  // Finds the storage by an absolute path with no context node, whereas Node() starts at the root
  // with a relative path, so both forms of query are exercised. An empty result gives null, which
  // the test must check before use.
  std::unique_ptr<StorageElement> Storage(XmlDoc* document) {
    XmlNodeVector found;
    EXPECT_EQ(XmlQuery(document, nullptr, found, "//header/system/resources/storages/storage"), 0);
    return found.empty() ? nullptr : MakeXmlStorageElement(found[0]);
  }
  std::unique_ptr<NodeElement> Node(XmlDoc* document) {
    XmlNodeVector found;
    EXPECT_EQ(XmlQuery(document, xmlDocGetRootElement(document), found, "./node"), 0);
    return found.empty() ? nullptr : MakeXmlNodeElement(found[0]);
  }
  // Saves the document and loads it again.
  XmlDocPtr Reloaded() {
    // The save reports a byte count, so a result above zero means success. The test later reads
    // the same file through the fixture as header.lvdsk, without the drive prefix.
    EXPECT_GT(SaveXmlDocument(document_.get(), "C:\\header.lvdsk"), 0);
    XmlDocPtr loaded = LoadXmlDocument("C:\\header.lvdsk");
    EXPECT_TRUE(loaded);
    return loaded;
  }

  XmlDocPtr document_;
  // These two point into the tree held by document_ and are usable only as long as it is.
  XmlNode* storage_node_ = nullptr;
  XmlNode* node_node_ = nullptr;
};

// One kind of element: how a test writes it and what reading it back must give.
struct RoundTrip {
  const char* kind;
  // Both functions receive both elements and use the one they need. An ASSERT inside them returns
  // from that function only, so the loops in the test go on to the next kind.
  std::function<void(StorageElement&, NodeElement&)> write;
  // Runs twice, on the live tree and on the reloaded one, so it must only read and must not count
  // on objects left over from write.
  std::function<void(StorageElement&, NodeElement&)> check;
};

// Gives the sole entry of a list, or null when the count is not one. The function returns a value,
// which rules out ASSERT macros, so callers assert on the pointer themselves.
template <typename Kind>
Kind* Only(HeaderElementList& list) {
  EXPECT_EQ(list.size(), 1u);
  return list.size() == 1 ? list.Get<Kind>(0) : nullptr;
}

InquiryRecord SampleInquiry() {
  // Zeroing the whole record gives the bytes not filled below a known value, which the memcmp
  // comparisons of complete records rely on.
  InquiryRecord record{};
  // The serial holds characters that XML must escape, so a missing escape would spoil the
  // comparison.
  std::strcpy(record.serial, "SN-1 <&>");
  const uint8_t eui[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  std::memcpy(record.eui64, eui, 8);
  // Vendor, product and revision are copied by length without a terminating zero: 8, 16 and 4
  // characters.
  std::memcpy(record.vendor, "VENDOR01", 8);
  std::memcpy(record.product, "PRODUCT NAME 16c", 16);
  std::memcpy(record.revision, "0203", 4);
  return record;
}

TEST_F(XmlBindingTest, EveryElementKindReadsBackWhatWasWritten) {
  // The lambdas below capture this by reference, so it has to outlive the table.
  BrokenDownTime when{};
  // Years count from 1900 and months from zero, so this is 2026-03-04T05:06:07. The fields differ
  // from one another in the text, which makes swapped fields show.
  when.tm_year = 126, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 5, when.tm_min = 6,
  when.tm_sec = 7;
  const std::vector<RoundTrip> kinds = {
      {"storage attributes",
       [](StorageElement& s, NodeElement&) {
         EXPECT_EQ(s.SetName("pool & <1>"), 0);
         // The cache and node entries refer to this storage by id 4, so this kind has to be
         // written before them.
         EXPECT_EQ(s.SetId(4), 0);
         EXPECT_EQ(s.SetType(3), 0);
         EXPECT_EQ(s.SetLun(7), 0);
       },
       [](StorageElement& s, NodeElement&) {
         EXPECT_EQ(s.GetName(), "pool & <1>");
         EXPECT_EQ(s.GetId(), 4u);
         EXPECT_EQ(s.GetType(), 3);
         EXPECT_EQ(s.GetLun(), 7);
       }},
      {"inquiry",
       [](StorageElement& s, NodeElement&) { EXPECT_EQ(s.SetInquiry(SampleInquiry()), 0); },
       [](StorageElement& s, NodeElement&) {
         const InquiryRecord read = s.GetInquiry();
         const InquiryRecord expected = SampleInquiry();
         EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
       }},
      {"geometry",
       [](StorageElement& s, NodeElement&) {
         EXPECT_EQ(s.SetGeometry({4096, 4096, 63, 255, 1024}), 0);
       },
       [](StorageElement& s, NodeElement&) {
         const DiskGeometry g = s.GetGeometry();
         EXPECT_EQ(g.sector_size, 4096u);
         EXPECT_EQ(g.physical_sector_size, 4096u);
         EXPECT_EQ(g.sectors_per_track, 63);
         EXPECT_EQ(g.tracks_per_cylinder, 255);
         EXPECT_EQ(g.cylinders, 1024);
       }},
      {"authentication",
       [](StorageElement& s, NodeElement&) {
         AuthenticationInfo info;
         info.type = kAuthenticationMutualChap;
         info.login = "initiator";
         info.passwd = "chap-secret-1";
         info.name = "target";
         info.secret = "mutual-secret-2";
         EXPECT_EQ(s.SetAuthentication(info), 0);
       },
       [](StorageElement& s, NodeElement&) {
         const auto info = s.GetAuthentication();
         ASSERT_TRUE(info);
         EXPECT_EQ(info->type, kAuthenticationMutualChap);
         EXPECT_EQ(info->record_size(), 48u);
         EXPECT_EQ(info->login, "initiator");
         EXPECT_EQ(info->passwd, "chap-secret-1");
         EXPECT_EQ(info->name, "target");
         EXPECT_EQ(info->secret, "mutual-secret-2");
       }},
      {"transport and links",
       [](StorageElement& s, NodeElement&) {
         // No earlier step adds a transport, yet the call is expected to give one that can be
         // written to.
         auto transport = s.GetTransport();
         ASSERT_TRUE(transport);
         EXPECT_EQ(transport->SetType(0), 0);
         auto link = transport->AddLink();
         ASSERT_TRUE(link);
         EXPECT_EQ(link->SetType(1), 0);
         EXPECT_EQ(link->SetPriority(3), 0);
         EXPECT_EQ(link->SetConnections(4), 0);
         EXPECT_EQ(link->SetLocal({kIpv4Family, 0, 0x0100000Au, {}}), 0);
         EXPECT_EQ(link->SetPeer({kIpv4Family, 3260, 0x0200000Au, {}}), 0);
       },
       [](StorageElement& s, NodeElement&) {
         auto transport = s.GetTransport();
         ASSERT_TRUE(transport);
         EXPECT_EQ(transport->GetType(), 0);
         HeaderElementList links;
         // The second argument selects links by type: type 1 finds the link written above, type 0
         // finds none.
         ASSERT_EQ(transport->EnumLinks(links, 1), 0);
         LinkElement* link = Only<LinkElement>(links);
         ASSERT_NE(link, nullptr);
         EXPECT_EQ(link->GetType(), 1);
         EXPECT_EQ(link->GetPriority(), 3);
         EXPECT_EQ(link->GetConnections(), 4u);
         EXPECT_EQ(link->GetLocal().address, 0x0100000Au);
         EXPECT_EQ(link->GetPeer().address, 0x0200000Au);
         EXPECT_EQ(link->GetPeer().port, 3260);
         // The list still holds one link here, so a count of zero also shows that EnumLinks
         // replaces old contents instead of appending.
         ASSERT_EQ(transport->EnumLinks(links, 0), 0);
         EXPECT_EQ(links.size(), 0u);
       }},
      {"cache",
       [](StorageElement& s, NodeElement&) {
         auto cache = s.AddCache();
         ASSERT_TRUE(cache);
         // The level is the key that FindCache(2) looks up in the check.
         EXPECT_EQ(cache->SetLevel(2), 0);
         EXPECT_EQ(cache->SetType(1), 0);
         EXPECT_EQ(cache->SetSize(3ull << 30), 0);
         // This value needs 37 bits, so a path that cuts flags to 32 bits would fail.
         EXPECT_EQ(cache->SetFlags(0x1234567890ull), 0);
         EXPECT_EQ(cache->SetExpiration(5000), 0);
         EXPECT_EQ(cache->SetHighWaterMark(80), 0);
         EXPECT_EQ(cache->SetLowWaterMark(20), 0);
         auto reference = cache->AddStorageRef();
         ASSERT_TRUE(reference);
         // Id 4 is the id of the storage that owns this cache, so GetStorage() must resolve the
         // reference back to that storage.
         EXPECT_EQ(reference->SetId(4), 0);
       },
       [](StorageElement& s, NodeElement&) {
         auto cache = s.FindCache(2);
         ASSERT_TRUE(cache);
         EXPECT_EQ(cache->GetType(), 1);
         EXPECT_EQ(cache->GetSize(), 3ull << 30);
         EXPECT_EQ(cache->GetFlags(), 0x1234567890ull);
         EXPECT_EQ(cache->GetExpiration(), 5000u);
         EXPECT_EQ(cache->GetHighWaterMark(), 80u);
         EXPECT_EQ(cache->GetLowWaterMark(), 20u);
         HeaderElementList references;
         ASSERT_EQ(cache->EnumStorageRefs(references), 0);
         StorageRefElement* reference = Only<StorageRefElement>(references);
         ASSERT_NE(reference, nullptr);
         auto target = reference->GetStorage();
         ASSERT_TRUE(target);
         EXPECT_EQ(target->GetId(), 4u);
       }},
      {"service with task and snapshot",
       [&when](StorageElement& s, NodeElement&) {
         auto service = s.AddService();
         ASSERT_TRUE(service);
         EXPECT_EQ(service->SetName("replication"), 0);
         EXPECT_EQ(service->SetId(5), 0);
         EXPECT_EQ(service->SetType(1), 0);
         auto task = service->AddTask();
         ASSERT_TRUE(task);
         EXPECT_EQ(task->SetId(9), 0);
         EXPECT_EQ(task->SetType(4), 0);
         EXPECT_EQ(task->SetTime(when), 0);
         // 90061 is 86400 + 3600 + 60 + 1, one each of day, hour, minute and second, so a part
         // lost from the duration would change the total.
         EXPECT_EQ(task->SetPeriod(90061), 0);
         EXPECT_EQ(task->SetDuration(3600), 0);
         EXPECT_EQ(task->SetIterations(3), 0);
         auto parameter = service->AddParameter("freezed");
         ASSERT_TRUE(parameter);
         EXPECT_EQ(parameter->SetBool(true), 0);
         auto snapshot = service->AddSnapshot();
         ASSERT_TRUE(snapshot);
         // The author is given as a service id. It is 5, the id of this very service, so the check
         // expects GetAuthor() to lead to the name "replication".
         EXPECT_EQ(snapshot->SetAuthor(5), 0);
         EXPECT_EQ(snapshot->SetName("daily"), 0);
         EXPECT_EQ(snapshot->SetId(1), 0);
         EXPECT_EQ(snapshot->SetTime(when), 0);
         EXPECT_EQ(snapshot->SetTitle("Title <1>"), 0);
         EXPECT_EQ(snapshot->SetDescription("A & B"), 0);
         EXPECT_EQ(snapshot->SetInquiry(SampleInquiry()), 0);
       },
       [&when](StorageElement& s, NodeElement&) {
         auto service = s.FindService("replication");
         ASSERT_TRUE(service);
         EXPECT_EQ(service->GetType(), 1);
         auto task = service->FindTask(9);
         ASSERT_TRUE(task);
         EXPECT_EQ(task->GetType(), 4);
         BrokenDownTime time{};
         EXPECT_EQ(task->GetTime(&time), 0);
         // Comparing formatted texts limits the check to year through second and leaves other
         // fields of the structure out.
         EXPECT_EQ(FormatDateTime(time), FormatDateTime(when));
         EXPECT_EQ(task->GetPeriod(), 90061u);
         EXPECT_EQ(task->GetDuration(), 3600u);
         EXPECT_EQ(task->GetIterations(), 3u);
         auto parameter = service->GetParameter("freezed");
         ASSERT_TRUE(parameter);
         EXPECT_TRUE(parameter->GetBool());
         auto snapshot = service->FindSnapshotByName("daily");
         ASSERT_TRUE(snapshot);
         EXPECT_EQ(snapshot->GetId(), 1u);
         EXPECT_EQ(snapshot->GetTitle(), "Title <1>");
         EXPECT_EQ(snapshot->GetDescription(), "A & B");
         EXPECT_EQ(snapshot->GetTime(&time), 0);
         EXPECT_EQ(FormatDateTime(time), FormatDateTime(when));
         const InquiryRecord expected = SampleInquiry();
         const InquiryRecord read = snapshot->GetInquiry();
         EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
         auto author = snapshot->GetAuthor();
         ASSERT_TRUE(author);
         EXPECT_EQ(author->GetName(), "replication");
         // The snapshot was found by name above; this covers the second lookup, by its id.
         EXPECT_TRUE(service->FindSnapshotById(1));
       }},
      {"interval and consumption",
       [](StorageElement& s, NodeElement&) {
         // The three sizes are whole multiples of 1 MB, 1 GB and 1 TB, and the last does not fit
         // in 32 bits.
         EXPECT_EQ(s.SetOffset(1ull << 20), 0);
         EXPECT_EQ(s.SetSize(1ull << 30), 0);
         EXPECT_EQ(s.SetMaxConsumption(5ull << 40), 0);
       },
       [](StorageElement& s, NodeElement&) {
         EXPECT_EQ(s.GetOffset(), 1ull << 20);
         EXPECT_EQ(s.GetSize(), 1ull << 30);
         EXPECT_EQ(s.GetMaxConsumption(), 5ull << 40);
       }},
      {"node",
       [](StorageElement&, NodeElement& n) {
         EXPECT_EQ(n.SetName("iqn.2026-12.local.lumivane:partner"), 0);
         // Both the highest and the lowest bit are set, so reading the value as a signed 64-bit
         // number would clamp it and fail.
         EXPECT_EQ(n.SetFlags(0x8000000000000001ull), 0);
         EXPECT_EQ(n.SetActive(true), 0);
         EXPECT_EQ(n.SetShut(true), 0);
         auto priority = n.AddParameter("priority");
         ASSERT_TRUE(priority);
         EXPECT_EQ(priority->SetUInt32(2), 0);
         auto status = n.AddParameter("sync_status");
         ASSERT_TRUE(status);
         EXPECT_EQ(status->SetInt32(-5), 0);
         auto data = n.AddParameter("blob");
         ASSERT_TRUE(data);
         // The characters "]]>" end a CDATA section, so this content cannot be stored as one plain
         // section. The length of 5 leaves out the terminating zero.
         EXPECT_EQ(data->SetCharacterData("a]]>b", 5), 0);
         auto reference = n.AddStorageRef();
         ASSERT_TRUE(reference);
         EXPECT_EQ(reference->SetId(4), 0);
       },
       [](StorageElement&, NodeElement& n) {
         EXPECT_EQ(n.GetName(), "iqn.2026-12.local.lumivane:partner");
         EXPECT_EQ(n.GetFlags(), 0x8000000000000001ull);
         EXPECT_TRUE(n.GetActive());
         EXPECT_TRUE(n.GetShut());
         auto priority = n.GetParameter("priority");
         ASSERT_TRUE(priority);
         EXPECT_EQ(priority->GetUInt32(), 2u);
         EXPECT_EQ(n.GetParameter("sync_status")->GetInt32(), -5);
         EXPECT_EQ(n.GetParameter("blob")->GetCharacterData(), "a]]>b");
         HeaderElementList parameters;
         ASSERT_EQ(n.EnumParameters(parameters), 0);
         // The three are priority, sync_status and blob, which means the storage reference must
         // not be counted as a parameter.
         EXPECT_EQ(parameters.size(), 3u);
         HeaderElementList references;
         ASSERT_EQ(n.EnumStorageRefs(references), 0);
         ASSERT_EQ(references.size(), 1u);
         // Follows the reference from the node over to the storage under system; 7 is the unit
         // number set by the first kind.
         EXPECT_EQ(references.Get<StorageRefElement>(0)->GetStorage()->GetLun(), 7);
       }},
  };
  auto storage = MakeXmlStorageElement(storage_node_);
  auto node = MakeXmlNodeElement(node_node_);
  // Each kind is checked right after its own write. The loop after the reload checks them again
  // once everything is written, so it also catches a later write that damaged an earlier kind.
  for (const RoundTrip& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    kind.write(*storage, *node);
    kind.check(*storage, *node);
  }
  // Kept in a local for the rest of the test, because the loaded elements are made from nodes of
  // this tree.
  XmlDocPtr loaded = Reloaded();
  ASSERT_TRUE(loaded);
  auto loaded_storage = Storage(loaded.get());
  auto loaded_node = Node(loaded.get());
  ASSERT_TRUE(loaded_storage && loaded_node);
  for (const RoundTrip& kind : kinds) {
    SCOPED_TRACE(std::string("reloaded ") + kind.kind);
    kind.check(*loaded_storage, *loaded_node);
  }
  // The secrets are kept sealed in the file.
  const std::string text = Read("header.lvdsk");
  EXPECT_EQ(text.find("chap-secret-1"), std::string::npos);
  EXPECT_EQ(text.find("mutual-secret-2"), std::string::npos);
  // The two searches above would also pass if the passwords had been left out; the marker shows
  // that a sealed value was written.
  EXPECT_NE(text.find("sealed1:"), std::string::npos);
}

}  // namespace
}  // namespace duplane
