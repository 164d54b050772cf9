/*
 * Tests the rules that the element classes keep when they read and change a header document. Each
 * test parses a small document from text, finds a node with an XPath expression, wraps it in an
 * element object and calls that object; the result is checked through getters or in the serialised
 * text. The wrappers work on the live tree of the fixture's document, so a change made through one
 * is visible to later queries. Failures come back as -1 or an empty pointer with the reason in
 * errno.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/xml_document.h"
#include "mirror_plugin/header/xml_elements.h"
#include "mirror_plugin/header/xml_nodes.h"
#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

// Elements of a document given as text, read and changed through the binding.
class XmlRulesTest : public testing::HeaderFixture {
 protected:
  // Replaces the fixture's document, so nodes and elements found earlier do not belong to the new
  // one and have to be looked up again. Returns the root, or null after a recorded failure.
  XmlNode* Parse(const std::string& text) {
    document_ = ParseXmlDocument(text.data(), text.size());
    EXPECT_TRUE(document_);
    return document_ ? xmlDocGetRootElement(document_.get()) : nullptr;
  }
  // Returns the first match in the document, or null when there is none, which tests also use to
  // show that an element is gone. The expression goes in through "%s", so a percent sign in it is
  // not taken as a format.
  XmlNode* First(const char* expression) {
    XmlNodeVector found;
    EXPECT_EQ(XmlQuery(document_.get(), nullptr, found, "%s", expression), 0);
    return found.empty() ? nullptr : found[0];
  }
  std::string Text() { return SerializeXmlDocument(document_.get()); }

  // Keeps the tree alive for the whole test, as the nodes handed out are raw pointers into it.
  XmlDocPtr document_;
};

TEST_F(XmlRulesTest, ValuesReadAsTheFormatSays) {
  Parse(
      "<header><node><parameters><auto_sync>TRUE</auto_sync><a>1</a><b>0x1</b><c>yes</c>"
      "<priority>010</priority><hex>0x10</hex></parameters></node>"
      "<storage type='Disk'><caching><cache/></caching></storage><storage/></header>");
  auto node = MakeXmlNodeElement(First("//node"));
  for (const char* name : {"auto_sync", "a", "b"}) EXPECT_TRUE(node->GetParameter(name)->GetBool());
  EXPECT_FALSE(node->GetParameter("c")->GetBool());
  EXPECT_EQ(node->GetParameter("priority")->GetUInt32(), 8u);
  EXPECT_EQ(node->GetParameter("hex")->GetUInt32(), 16u);
  errno = 0;
  EXPECT_FALSE(node->GetParameter("AUTO_SYNC"));  // expressions match case exactly
  EXPECT_EQ(errno, errno_value::kNoEntry);
  EXPECT_TRUE(node->HasParameter("AUTO_SYNC"));  // direct lookups ignore it

  auto disk = MakeXmlStorageElement(First("//storage[1]"));
  // The text is "Disk" with a capital, so type names are matched without case.
  EXPECT_EQ(disk->GetType(), 1);
  HeaderElementList caches;
  ASSERT_EQ(disk->EnumCaches(caches), 0);
  // A missing type reads as -1, for a cache as for a storage.
  EXPECT_EQ(caches.Get<CacheElement>(0)->GetType(), -1);
  auto bare = MakeXmlStorageElement(First("//storage[2]"));
  EXPECT_EQ(bare->GetType(), -1);
  // Without an authentication element the result is still an object, with the type for none, so
  // callers need not treat absence as an error.
  EXPECT_EQ(bare->GetAuthentication()->type, kAuthenticationNone);
  // The list held a cache from the other storage. Enumeration replaces its content, and a storage
  // without a caching element is an empty result, not a failure.
  ASSERT_EQ(bare->EnumCaches(caches), 0);
  EXPECT_EQ(caches.size(), 0u);
  errno = 0;
  EXPECT_FALSE(bare->FindCache(1));
  EXPECT_EQ(errno, errno_value::kNoEntry);
  // A storage of unknown type refuses an inquiry.
  EXPECT_EQ(bare->SetInquiry(InquiryRecord{}), -1);
}

TEST_F(XmlRulesTest, SizesKeepTheirUnits) {
  Parse("<header><storage><interval size='5' units='GB'/></storage></header>");
  auto storage = MakeXmlStorageElement(First("//storage"));
  struct Case {
    uint64_t offset;
    uint64_t size;
    std::optional<std::string> size_text, offset_text, units;
  };
  // Size and offset share one units attribute, so both must be exact in it. With an offset of 1
  // MB, 1 GB is written as 1024 MB; with an offset of 512 it is written in bytes, and the units
  // attribute is left out.
  const Case cases[] = {
      {0, 3ull << 30, "3", std::nullopt, "GB"},
      {0, (1ull << 20) + 1, "1048577", std::nullopt, std::nullopt},  // the old unit goes
      {1ull << 20, 1ull << 30, "1024", "1", "MB"},
      {512, 1ull << 30, "1073741824", "512", std::nullopt},
  };
  for (const Case& c : cases) {
    XmlNode* interval = FirstChildElement(First("//storage"), "interval");
    // The cases share one interval. An offset left by the case before would take part in the
    // choice of the unit and change the expected texts.
    RemoveAttribute(interval, "offset");
    if (c.offset != 0) {
      ASSERT_EQ(storage->SetOffset(c.offset), 0);
    }
    ASSERT_EQ(storage->SetSize(c.size), 0);
    EXPECT_EQ(AttributeText(interval, "size"), c.size_text) << Text();
    EXPECT_EQ(AttributeText(interval, "offset"), c.offset_text) << Text();
    EXPECT_EQ(AttributeText(interval, "units"), c.units) << Text();
    // The getters multiply by the unit again, so the byte counts return exactly whatever unit was
    // written.
    EXPECT_EQ(storage->GetSize(), c.size);
    EXPECT_EQ(storage->GetOffset(), c.offset);
  }
  // "sector" is read with the storage's logical sector size.
  Parse(
      "<header><storage><geometry><sector size='4096'/></geometry>"
      "<interval size='10' units='sector'/><consumption max='2' units='sector'/></storage>"
      "</header>");
  auto in_sectors = MakeXmlStorageElement(First("//storage"));
  // 10 sectors of 4096 bytes are 40960, and the limit of 2 sectors is 8192.
  EXPECT_EQ(in_sectors->GetSize(), 40960u);
  EXPECT_EQ(in_sectors->GetMaxConsumption(), 8192u);
}

TEST_F(XmlRulesTest, ContainersAreMadeOnceAndOldReferencesMoveIn) {
  Parse(
      "<header><system><resources><storages><storage id='8'/></storages></resources></system>"
      "<storage><caching><cache level='1'><storage_ref id='8'/></cache></caching></storage>"
      "</header>");
  auto storage = MakeXmlStorageElement(First("//header/storage"));
  ASSERT_TRUE(storage->AddService());
  // The second call must find the services container made by the first and add to it; a second
  // container would be counted below.
  ASSERT_TRUE(storage->AddService());
  XmlNodeVector containers;
  ASSERT_EQ(XmlQuery(document_.get(), nullptr, containers, "//header/storage/services"), 0);
  EXPECT_EQ(containers.size(), 1u);

  auto cache = storage->FindCache(1);
  ASSERT_TRUE(cache);
  HeaderElementList references;
  ASSERT_EQ(cache->EnumStorageRefs(references), 0);
  ASSERT_EQ(references.size(), 1u);
  // The reference carries just an id. It resolves to the storage with id 8 in the system's
  // resources, not to the storage that holds the cache.
  EXPECT_EQ(references.Get<StorageRefElement>(0)->GetStorage()->GetId(), 8u);
  // Looking up the cache and listing its references was enough to move the old reference into a
  // storages container. Reading can therefore alter the document that is written later.
  EXPECT_TRUE(First("//cache/storages/storage_ref"));
  EXPECT_FALSE(First("//cache/storage_ref"));
}

TEST_F(XmlRulesTest, ParametersAndNames) {
  Parse("<header><node><parameters>just text</parameters></node><node/></header>");
  auto node = MakeXmlNodeElement(First("//node[1]"));
  // The parameters element of this node holds text but no child elements, and text does not count
  // as a parameter.
  EXPECT_FALSE(node->HasParameter(nullptr));
  auto empty = MakeXmlNodeElement(First("//node[2]"));
  // A null name succeeds even when there is nothing to remove, while a given name that is missing
  // is an error.
  EXPECT_EQ(empty->RemoveParameter(nullptr), 0);
  errno = 0;
  EXPECT_EQ(empty->RemoveParameter("missing"), -1);
  EXPECT_EQ(errno, errno_value::kNoEntry);

  // Markup characters and quotes must be escaped on writing and come back unchanged.
  ASSERT_EQ(empty->SetName("a & <b> \"c\""), 0);
  EXPECT_EQ(empty->GetName(), "a & <b> \"c\"");

  auto parameter = empty->AddParameter("sync_delay");
  ASSERT_TRUE(parameter);
  errno = 0;
  // A parameter's name is its element name, so an empty one or one with spaces is refused. The
  // refusal leaves the old name in place.
  EXPECT_EQ(parameter->SetName(""), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(parameter->GetName(), "sync_delay");
  EXPECT_FALSE(empty->AddParameter("not a name"));
  EXPECT_EQ(errno, errno_value::kInvalid);

  const char with_zero[] = {'a', 'b', '\0', 'c'};
  // Four bytes are passed, but the text ends at the zero byte and two remain.
  ASSERT_EQ(parameter->SetCharacterData(with_zero, sizeof with_zero), 0);
  EXPECT_EQ(parameter->TextLength(), 2u);
  // Clearing the text leaves a parameter with no text at all, which reads as nothing and not as an
  // empty string.
  ASSERT_EQ(parameter->SetCharacterData(nullptr, 0), 0);
  EXPECT_EQ(parameter->GetText(), std::nullopt);

  BrokenDownTime time{};
  errno = 0;
  // There is no text left to parse, and that gives the fault error.
  EXPECT_EQ(parameter->GetTime(&time), -1);
  EXPECT_EQ(errno, errno_value::kFault);

  // The wrapper outlives its element. Later calls on it must fail with the fault error instead of
  // touching a removed node.
  ASSERT_EQ(parameter->Remove(), 0);
  EXPECT_FALSE(empty->HasParameter("sync_delay"));
  EXPECT_EQ(parameter->SetText("x"), -1);
  EXPECT_EQ(errno, errno_value::kFault);
}

TEST_F(XmlRulesTest, TasksSnapshotsAndLinks) {
  Parse(
      "<header><storage><services><service id='7'><schedule><task iterations='1'/><task/>"
      "</schedule></service></services><snapshots><snapshot author='7'/><snapshot author='9'/>"
      "</snapshots><transport/></storage></header>");
  auto storage = MakeXmlStorageElement(First("//storage"));
  // A null name finds nothing, even though the storage has a service and that service has no name.
  auto service = storage->FindService(nullptr);
  EXPECT_FALSE(service);
  HeaderElementList services;
  ASSERT_EQ(storage->EnumServices(services), 0);
  HeaderElementList tasks;
  ASSERT_EQ(services.Get<ServiceElement>(0)->EnumTasks(tasks), 0);
  ASSERT_EQ(tasks.size(), 2u);
  ASSERT_EQ(tasks.Get<TaskElement>(0)->DecrementIterations(), 0);
  // This task has no iterations attribute, which counts as zero. Taking one away wraps around to
  // 4294967295, the value looked for below. Zero itself is written by leaving the attribute out,
  // as the first task shows.
  ASSERT_EQ(tasks.Get<TaskElement>(1)->DecrementIterations(), 0);
  ASSERT_EQ(tasks.Get<TaskElement>(0)->SetIterations(0), 0);
  EXPECT_NE(Text().find("<task/>"), std::string::npos) << Text();
  EXPECT_NE(Text().find("<task iterations=\"4294967295\"/>"), std::string::npos) << Text();

  HeaderElementList snapshots;
  ASSERT_EQ(storage->EnumAllSnapshots(snapshots), 0);
  ASSERT_EQ(snapshots.size(), 2u);
  // The author attribute is a service id, resolved among the services of the same storage. No
  // service has the id 9, so the second snapshot's author is reported as not found.
  EXPECT_EQ(snapshots.Get<SnapshotElement>(0)->GetAuthor()->GetId(), 7u);
  errno = 0;
  EXPECT_FALSE(snapshots.Get<SnapshotElement>(1)->GetAuthor());
  EXPECT_EQ(errno, errno_value::kNoEntry);

  auto transport = storage->GetTransport();
  ASSERT_TRUE(transport);
  HeaderElementList links;
  ASSERT_TRUE(transport->AddLink());
  // -1 asks for links of every kind.
  ASSERT_EQ(transport->EnumLinks(links, -1), 0);
  EXPECT_EQ(links.size(), 1u);
  errno = 0;
  // An unknown kind is refused before the list is cleared, so the link found above is still in it.
  EXPECT_EQ(transport->EnumLinks(links, 5), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(links.size(), 1u);  // untouched
  errno = 0;
  // The new link has no local end. The call still returns an endpoint with the family filled in
  // and a zero address, so errno is the sign that it was missing.
  const Ipv4Endpoint local = links.Get<LinkElement>(0)->GetLocal();
  EXPECT_EQ(errno, errno_value::kFault);
  EXPECT_EQ(local.family, kIpv4Family);
  EXPECT_EQ(local.address, 0u);
  EXPECT_EQ(transport->SetType(1), -1);
}

TEST_F(XmlRulesTest, TheFirstServiceSeesOnlyItsOwnSnapshots) {
  // The first service takes id 0, the same number that marks snapshots without an author.
  Parse(
      "<header><storage><services><service id='0' name='replication'/>"
      "<service id='1' name='snapshots'/></services><snapshots><snapshot id='1' author='0'/>"
      "<snapshot id='2' author='1'/><snapshot id='3'/></snapshots></storage></header>");
  auto storage = MakeXmlStorageElement(First("//storage"));
  auto first = storage->FindService("replication");
  ASSERT_TRUE(first);
  HeaderElementList own;
  // Snapshot 3 has no author attribute. It must not be taken for one by author 0, which a missing
  // number read as zero would make it.
  ASSERT_EQ(first->EnumSnapshots(own), 0);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own.Get<SnapshotElement>(0)->GetId(), 1u);
  // Here 0 is the id of a service, not a request for everything; the separate call below returns
  // all three.
  ASSERT_EQ(storage->EnumSnapshots(own, 0), 0);
  EXPECT_EQ(own.size(), 1u);
  ASSERT_EQ(storage->EnumAllSnapshots(own), 0);
  EXPECT_EQ(own.size(), 3u);
  // Snapshot 2 exists but belongs to service 1, so a lookup through the first service does not
  // find it.
  EXPECT_FALSE(first->FindSnapshotById(2));
}

TEST_F(XmlRulesTest, NamesFromRequestsCannotChangeAQuery) {
  Parse(
      "<header><storage><services><service name='a\"b&apos;c'/><service name='plain'/>"
      "</services><snapshots><snapshot name='x'/></snapshots></storage></header>");
  auto storage = MakeXmlStorageElement(First("//storage"));
  // The name holds both kinds of quote. XPath 1.0 has no escape inside a literal, so no single
  // quoted literal can carry it.
  ASSERT_TRUE(storage->FindService("a\"b'c"));
  // Pasted into an expression, these texts would close the literal and match other elements or
  // break the syntax. "Not found" as the error shows that each was compared as a plain name.
  for (const char* hostile : {"plain\" or \"1\"=\"1", "x'] | //*[@name='plain", "\"]|//*|a[\""}) {
    errno = 0;
    EXPECT_FALSE(storage->FindService(hostile)) << hostile;
    EXPECT_EQ(errno, errno_value::kNoEntry) << hostile;
    EXPECT_FALSE(storage->FindSnapshot(hostile)) << hostile;
  }
}

TEST_F(XmlRulesTest, InquiryIdentifiersAndAuthenticationRules) {
  Parse("<header><storage type='file'/><storage type='device'/></header>");
  auto file = MakeXmlStorageElement(First("//storage[1]"));
  InquiryRecord record{};
  // The first four bits of the identifier give its kind and so its length: 6 means 16 bytes,
  // written as 32 digits.
  record.naa[0] = 0x60;
  record.naa[15] = 0xAB;
  ASSERT_EQ(file->SetInquiry(record), 0);  // written as given: no vendor filled in
  EXPECT_NE(Text().find("<naa_id>600000000000000000000000000000AB</naa_id>"), std::string::npos)
      << Text();
  EXPECT_EQ(file->GetInquiry().naa[15], 0xAB);
  // Kind 5 has 8 bytes, so 16 digits are written and the 0xAB in the last byte is left out.
  record.naa[0] = 0x50;
  ASSERT_EQ(file->SetInquiry(record), 0);
  EXPECT_NE(Text().find("<naa_id>5000000000000000</naa_id>"), std::string::npos) << Text();

  auto device = MakeXmlStorageElement(First("//storage[2]"));
  // A device that gives just a serial number gets the missing identity filled in, here the vendor
  // and an EUI-64. The file storage above had its record written as given.
  InquiryRecord serial_only{};
  std::strcpy(serial_only.serial, "ABC");
  ASSERT_EQ(device->SetInquiry(serial_only), 0);
  const InquiryRecord completed = device->GetInquiry();
  // The vendor is a field of eight characters, so its length is passed instead of relying on a
  // terminator.
  EXPECT_EQ(std::string(completed.vendor, 8), "LUMIVANE");
  EXPECT_NE(completed.eui64[0], 0);

  AuthenticationInfo chap;
  chap.type = kAuthenticationChap;
  chap.login = "user";
  chap.passwd = "secret";
  ASSERT_EQ(device->SetAuthentication(chap), 0);
  // Taken before the refused call to show that an unknown type is rejected before any of the
  // existing authentication is changed.
  const std::string before = Text();
  AuthenticationInfo unknown;
  unknown.type = 4;
  errno = 0;
  EXPECT_EQ(device->SetAuthentication(unknown), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(Text(), before);
  AuthenticationInfo none;
  // Setting the type for none removes the whole element, so the old login and password do not stay
  // in the document.
  ASSERT_EQ(device->SetAuthentication(none), 0);
  EXPECT_FALSE(First("//authentication"));
}

TEST_F(XmlRulesTest, ClearSecretsOfOlderHeadersAreStillRead) {
  Parse(
      "<header><storage><authentication type='MCHAP'><MCHAP name='t' secret='mutual'/>"
      "<CHAP login='i' passwd='clear'/></authentication></storage></header>");
  auto storage = MakeXmlStorageElement(First("//storage"));
  auto info = storage->GetAuthentication();
  ASSERT_TRUE(info);
  // Clear values are returned as they stand, so a header written before sealing keeps working
  // without a conversion step.
  EXPECT_EQ(info->passwd, "clear");
  EXPECT_EQ(info->secret, "mutual");
  // Written again, they are sealed.
  ASSERT_EQ(storage->SetAuthentication(*info), 0);
  // The search covers the whole serialised document, so a clear copy left in any attribute would
  // be found. The getter still returns the password, because it opens the sealed value.
  EXPECT_EQ(Text().find("clear"), std::string::npos);
  EXPECT_EQ(storage->GetAuthentication()->passwd, "clear");
}

}  // namespace
}  // namespace duplane
