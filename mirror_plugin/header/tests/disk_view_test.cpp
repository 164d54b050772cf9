#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "mirror_plugin/header/disk_elements.h"
#include "mirror_plugin/header/tests/disk_test_blocks.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/header/xml_document.h"
#include "mirror_plugin/header/xml_elements.h"
#include "mirror_plugin/header/xml_nodes.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

// The store's part that the view needs: the block pointer.
class Holder final : public DiskHeaderHolder {
 public:
  explicit Holder(LVDSK_HEADER* block) : block_(block) {}
  ~Holder() override {
    if (block_ != nullptr) DiskHeader_Destroy(block_);
  }
  LVDSK_HEADER** BlockAddress() override { return &block_; }
  LVDSK_HEADER* block() const { return block_; }

 private:
  LVDSK_HEADER* block_;
};

// A device with one partner: two data links and one control link, CHAP, priorities.
LVDSK_HEADER* SampleBlock() {
  LVDSK_HEADER* block = testing::MakeMirrorHeader(2);
  std::memcpy(block->serial, "SN-1", 4);
  block->eui64[0] = 0x21;
  block->sectors_per_track = 63;
  block->tracks_per_cylinder = 16;
  block->cylinders = 100;
  const uint64_t two = 2, one = 1, delay = 75, flags = 0x11, offset = 1048576;
  const uint32_t connections = 4;
  testing::SetValue(block, 0, kParamAutoSync, &two, 8);
  testing::SetValue(block, 0, kParamSyncDelay, &delay, 8);
  testing::SetValue(block, 0, kParamDataConnections, &connections, 4);
  testing::SetValue(block, 0, kParamImageOffset, &offset, 8);
  testing::SetValue(block, 1, kParamNodeFlags, &flags, 8);
  testing::SetValue(block, 1, kParamShut, &one, 8);
  testing::SetLink(block, 1, kParamDataLinks, 0, "10.0.0.2", 3260, 5);
  testing::SetLink(block, 1, kParamDataLinks, 1, "10.0.1.2", 3261, 0);
  testing::SetLink(block, 1, kParamControlLinks, 0, "10.0.2.2", 3262, 2);
  testing::SetValue(block, 1, kParamDataLinkCount, &two, 8);
  testing::SetValue(block, 1, kParamControlLinkCount, &one, 8);
  testing::SetValue(block, 1, kParamAuthenticationType, &one, 8);
  testing::SetValue(block, 1, kParamChapLogin, "login1", 7);
  testing::SetValue(block, 1, kParamChapSecret, "clear-secret", 13);
  return block;
}

class DiskViewTest : public testing::HeaderFixture {
 protected:
  // The bytes of entry `entry` of partner 1's data link table.
  std::string DataLinkEntry(uint32_t entry) {
    LVDSK_HEADER* block = holder_.block();
    LVDSK_IMAGE* image = DiskHeader_ImageAt(block, 1);
    LVDSK_PARAMETER* table =
        DiskParameter_Find(ImageDescriptor_ParametersBegin(block, image),
                           ImageDescriptor_ParametersEnd(block, image), kParamDataLinks);
    return std::string(static_cast<const char*>(DiskParameter_Data(block, table)) + 20 * entry, 20);
  }

  Holder holder_{SampleBlock()};
};

TEST_F(DiskViewTest, StoragesAnswerFromTheFixedAreaAndTheImages) {
  struct Case {
    int32_t index;
    int32_t type;
    uint32_t id;
    std::optional<std::string> name;
    uint64_t size;
  };
  const Case cases[] = {{-1, 3, 1, "Duplane", 512 * 2048},
                        {0, 5, 1, "C:\\images\\device.img", 512 * 2048},
                        {2, 2, 3, "iqn.2026-12.local.lumivane:partner2", 512 * 2048}};
  for (const Case& c : cases) {
    auto storage = MakeDiskStorageElement(holder_, c.index);
    EXPECT_EQ(storage->GetType(), c.type) << c.index;
    EXPECT_EQ(storage->GetId(), c.id) << c.index;
    EXPECT_EQ(storage->GetName(), c.name) << c.index;
    EXPECT_EQ(storage->GetSize(), c.size) << c.index;
    EXPECT_EQ(storage->GetLun(), 0);
    EXPECT_EQ(storage->GetMaxConsumption(), ~uint64_t{0});
    errno = 0;
    EXPECT_EQ(storage->SetType(1), -1);
    EXPECT_EQ(errno, errno_value::kNotImplemented);
    HeaderElementList caches;
    EXPECT_EQ(storage->EnumCaches(caches), -1);
    EXPECT_EQ(errno, errno_value::kNotImplemented);
  }
  auto device = MakeDiskStorageElement(holder_, -1);
  const InquiryRecord inquiry = device->GetInquiry();
  EXPECT_STREQ(inquiry.serial, "SN-1");
  EXPECT_EQ(inquiry.eui64[0], 0x21);
  EXPECT_EQ(std::string(inquiry.vendor, 8), "TORVEK  ");
  EXPECT_EQ(std::string(inquiry.product, 16), "VORLANSET       ");
  EXPECT_EQ(std::string(inquiry.revision, 4), "0001");
  const DiskGeometry geometry = device->GetGeometry();
  EXPECT_EQ(geometry.sector_size, 512u);
  EXPECT_EQ(geometry.physical_sector_size, 512u);
  EXPECT_EQ(geometry.cylinders, 100);
  EXPECT_EQ(MakeDiskStorageElement(holder_, 0)->GetOffset(), 1048576u);
  errno = 0;
  EXPECT_FALSE(device->GetTransport());
  EXPECT_EQ(errno, errno_value::kNoEntry);

  // The device as a whole has no name to set: the signature stays.
  errno = 0;
  EXPECT_EQ(device->SetName("CHANGED!"), -1);
  EXPECT_EQ(std::memcmp(holder_.block()->signature, "LVS_DISK", 8), 0);
  ASSERT_EQ(MakeDiskStorageElement(holder_, 1)->SetName("iqn.renamed"), 0);
  EXPECT_EQ(MakeDiskNodeElement(holder_, 1)->GetName(), "iqn.renamed");

  holder_.block()->sector_size = 0;
  errno = 0;
  EXPECT_EQ(device->SetSize(4096), -1);
  EXPECT_EQ(errno, errno_value::kFault);
}

TEST_F(DiskViewTest, NodesShowTheirParameters) {
  auto device = MakeDiskNodeElement(holder_, 0);
  auto partner = MakeDiskNodeElement(holder_, 1);
  EXPECT_EQ(device->GetName(), "Duplane");
  EXPECT_EQ(partner->GetName(), "iqn.2026-12.local.lumivane:partner1");
  HeaderElementList parameters;
  ASSERT_EQ(device->EnumParameters(parameters), 0);
  std::vector<std::string> names;
  for (size_t i = 0; i < parameters.size(); ++i) {
    names.push_back(*parameters.Get<ParameterElement>(i)->GetName());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"priority", "type", "sync_status", "auto_sync", "sync_delay",
                                      "last_sync_snap_id", "sync_traffic_share"}));
  ASSERT_EQ(partner->EnumParameters(parameters), 0);
  EXPECT_EQ(parameters.size(), 3u);
  errno = 0;
  EXPECT_FALSE(partner->GetParameter("sync_delay"));
  EXPECT_EQ(errno, errno_value::kNoEntry);
  auto type = partner->GetParameter("type");
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetText(), "1");
  EXPECT_EQ(device->GetParameter("auto_sync")->GetText(), "true");
  EXPECT_EQ(device->GetParameter("sync_delay")->GetUInt32(), 75u);
  EXPECT_EQ(partner->GetFlags(), 0x11u);
  EXPECT_TRUE(partner->GetShut());
  EXPECT_TRUE(partner->GetActive());
  EXPECT_FALSE(device->GetShut());
  EXPECT_EQ(partner->GetId(), 2u);
  HeaderElementList references;
  ASSERT_EQ(partner->EnumStorageRefs(references), 0);
  ASSERT_EQ(references.size(), 1u);
  EXPECT_EQ(references.Get<StorageRefElement>(0)->GetStorage()->GetType(), 2);

  auto whole = MakeDiskNodeElement(holder_, -1);
  errno = 0;
  EXPECT_FALSE(whole->GetParameter("priority"));
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST_F(DiskViewTest, LinksComeFromTheTablesOfThePartner) {
  auto transport = MakeDiskStorageElement(holder_, 1)->GetTransport();
  ASSERT_TRUE(transport);
  EXPECT_EQ(transport->GetType(), 0);
  HeaderElementList links;
  ASSERT_EQ(transport->EnumLinks(links, -1), 0);
  ASSERT_EQ(links.size(), 3u);
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < links.size(); ++i) ids.push_back(links.Get<LinkElement>(i)->GetId());
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));
  LinkElement* first = links.Get<LinkElement>(0);
  EXPECT_EQ(first->GetPriority(), 5);
  EXPECT_EQ(first->GetConnections(), 4u);
  EXPECT_EQ(first->GetPeer().port, 3260);
  EXPECT_EQ(FormatIpv4(first->GetPeer().address), "10.0.0.2");
  EXPECT_EQ(links.Get<LinkElement>(2)->GetType(), 1);
  EXPECT_EQ(links.Get<LinkElement>(2)->GetConnections(), 1u);

  ASSERT_EQ(transport->EnumLinks(links, 1), 0);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links.Get<LinkElement>(0)->GetId(), 3u);

  ASSERT_EQ(transport->EnumLinks(links, 0), 0);
  first = links.Get<LinkElement>(0);
  LinkElement* second = links.Get<LinkElement>(1);
  const std::string entry0_before = DataLinkEntry(0);
  ASSERT_EQ(second->SetPriority(9), 0);
  ASSERT_EQ(second->SetPeer({kIpv4Family, 4000, ParseIpv4("192.168.7.7"), {}}), 0);
  EXPECT_EQ(second->GetPriority(), 1);  // the priority is cleared with the peer
  EXPECT_EQ(FormatIpv4(second->GetPeer().address), "192.168.7.7");
  EXPECT_EQ(FormatIpv4(first->GetPeer().address), "10.0.0.2");
  const std::string entry0_after = DataLinkEntry(0);
  EXPECT_NE(DataLinkEntry(1).find("192.168.7.7"), std::string::npos);
  EXPECT_EQ(entry0_after, entry0_before);

  // A link beyond the count of its table is out of range.
  const uint64_t none = 0;
  testing::SetValue(holder_.block(), 1, kParamDataLinkCount, &none, 8);
  errno = 0;
  EXPECT_EQ(second->GetPriority(), 0);
  EXPECT_EQ(errno, errno_value::kRange);
}

TEST_F(DiskViewTest, AuthenticationOfPartnersIsSealedWhenWritten) {
  auto partner = MakeDiskStorageElement(holder_, 1);
  auto info = partner->GetAuthentication();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type, kAuthenticationChap);
  EXPECT_EQ(info->login, "login1");
  EXPECT_EQ(info->passwd, "clear-secret");  // an older header's clear secret

  AuthenticationInfo mutual;
  mutual.type = kAuthenticationMutualChap;
  mutual.login = "i";
  mutual.passwd = "p-secret";
  mutual.name = "t";
  mutual.secret = "m-secret";
  ASSERT_EQ(partner->SetAuthentication(mutual), 0);
  auto read = partner->GetAuthentication();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->record_size(), 48u);
  EXPECT_EQ(read->passwd, "p-secret");
  EXPECT_EQ(read->secret, "m-secret");
  auto secret = MakeDiskParameterElement(holder_, 1, kParamChapSecret);
  EXPECT_NE(secret->GetText()->rfind("sealed1:", 0), std::string::npos);
  // A type that carries fewer credentials keeps none of the ones it drops.
  struct Step {
    uint32_t type;
    std::vector<uint32_t> cleared, kept;
  };
  const Step steps[] = {
      {kAuthenticationChap, {kParamMutualLogin, kParamMutualSecret}, {kParamChapLogin, kParamChapSecret}},
      {kAuthenticationNone, {kParamChapLogin, kParamChapSecret}, {}},
  };
  for (const Step& step : steps) {
    AuthenticationInfo fewer = mutual;
    fewer.type = step.type;
    ASSERT_EQ(partner->SetAuthentication(fewer), 0) << step.type;
    for (const uint32_t code : step.cleared) {
      EXPECT_EQ(MakeDiskParameterElement(holder_, 1, code)->GetText(), "") << step.type << " " << code;
    }
    for (const uint32_t code : step.kept) {
      EXPECT_NE(MakeDiskParameterElement(holder_, 1, code)->GetText(), "") << step.type << " " << code;
    }
    EXPECT_EQ(partner->GetAuthentication()->type, step.type);
  }

  AuthenticationInfo basic;
  basic.type = kAuthenticationBasic;
  errno = 0;
  EXPECT_EQ(partner->SetAuthentication(basic), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  const uint64_t five = 5;
  testing::SetValue(holder_.block(), 1, kParamAuthenticationType, &five, 8);
  errno = 0;
  EXPECT_FALSE(partner->GetAuthentication());
  EXPECT_EQ(errno, errno_value::kNoDevice);
  EXPECT_EQ(MakeDiskStorageElement(holder_, 0)->GetAuthentication()->type, kAuthenticationNone);
}

TEST_F(DiskViewTest, ParameterValuesTimesAndAMissingBlock) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  auto flags = MakeDiskParameterElement(holder_, 1, kParamNodeFlags);
  BrokenDownTime time{};
  time.tm_year = 126, time.tm_mon = 6, time.tm_mday = 1, time.tm_hour = 12;
  ASSERT_EQ(flags->SetTime(time), 0);
  EXPECT_EQ(flags->GetUInt64(), 1782907200u);  // 2026-07-01 12:00:00 UTC
  BrokenDownTime read{};
  ASSERT_EQ(flags->GetTime(&read), 0);
  EXPECT_EQ(FormatDateTime(read), "2026-07-01T12:00:00");
  unsetenv("TZ");
  tzset();

  ASSERT_EQ(flags->SetUInt16(0xBEEF), 0);
  EXPECT_EQ(flags->GetUInt64(), 0xBEEFu);  // the data area is zeroed first
  EXPECT_EQ(flags->TextLength(), 8u);
  auto login = MakeDiskParameterElement(holder_, 1, kParamChapLogin);
  EXPECT_EQ(login->SetText(std::string(300, 'x').c_str()), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(login->TextLength(), 260u);

  Holder empty(nullptr);
  errno = 0;
  EXPECT_EQ(MakeDiskStorageElement(empty, -1)->GetSize(), 0u);
  EXPECT_EQ(errno, errno_value::kNoDevice);
  errno = 0;
  EXPECT_EQ(MakeDiskNodeElement(empty, 0)->GetFlags(), 0u);
  EXPECT_EQ(errno, errno_value::kNoDevice);
}

// What a conversion reads of a binary header through the view, written into an XML header
// through the binding.
void CopyStorage(StorageElement& from, StorageElement& to) {
  if (auto name = from.GetName()) {
    ASSERT_EQ(to.SetName(name->c_str()), 0);
  }
  ASSERT_EQ(to.SetId(from.GetId()), 0);
  ASSERT_EQ(to.SetType(from.GetType()), 0);
  ASSERT_EQ(to.SetSize(from.GetSize()), 0);
  if (from.GetType() == 3) {
    ASSERT_EQ(to.SetGeometry(from.GetGeometry()), 0);
    ASSERT_EQ(to.SetInquiry(from.GetInquiry()), 0);
  }
  auto authentication = from.GetAuthentication();
  ASSERT_TRUE(authentication);
  ASSERT_EQ(to.SetAuthentication(*authentication), 0);
  if (auto transport = from.GetTransport()) {
    auto target = to.GetTransport();
    ASSERT_EQ(target->SetType(transport->GetType()), 0);
    HeaderElementList links;
    ASSERT_EQ(transport->EnumLinks(links, -1), 0);
    for (size_t i = 0; i < links.size(); ++i) {
      LinkElement* link = links.Get<LinkElement>(i);
      auto copy = target->AddLink();
      ASSERT_EQ(copy->SetId(link->GetId()), 0);
      ASSERT_EQ(copy->SetType(link->GetType()), 0);
      ASSERT_EQ(copy->SetPriority(link->GetPriority()), 0);
      ASSERT_EQ(copy->SetConnections(link->GetConnections()), 0);
      ASSERT_EQ(copy->SetPeer(link->GetPeer()), 0);
    }
  }
}

TEST_F(DiskViewTest, HandMadeHeadersOfEveryVersionReadAndTheCurrentOneConverts) {
  for (uint16_t minor : {0, 1, 2, 3}) {
    LVDSK_HEADER* block = testing::MakeMirrorHeader(1, minor);
    os::File file;
    ASSERT_EQ(file.Open(Host("v.lvdsk").string(), os::kAccessReadWrite, os::kShareRead,
                        os::FileDisposition::kCreateAlways),
              os::kErrorSuccess);
    ASSERT_EQ(DiskHeader_WriteFile(block, &file), 0u);
    DiskHeader_Destroy(block);
    LVDSK_HEADER* read = DiskHeader_ReadFile(&file);
    ASSERT_NE(read, nullptr) << minor;
    EXPECT_EQ(read->major_version, 1);
    EXPECT_EQ(read->minor_version, minor);
    DiskHeader_Destroy(read);
  }

  XmlDocPtr document = NewHeaderXmlDocument();
  XmlNode* root = xmlDocGetRootElement(document.get());
  XmlNode* device_storages = AppendChildElement(AppendChildElement(root, "device"), "storages");
  XmlNode* system_storages = AppendChildElement(
      AppendChildElement(AppendChildElement(root, "system"), "resources"), "storages");
  CopyStorage(*MakeDiskStorageElement(holder_, -1),
              *MakeXmlStorageElement(AppendChildElement(device_storages, "storage")));
  CopyStorage(*MakeDiskStorageElement(holder_, 1),
              *MakeXmlStorageElement(AppendChildElement(system_storages, "storage")));
  auto node = MakeXmlNodeElement(AppendChildElement(root, "node"));
  auto partner = MakeDiskNodeElement(holder_, 1);
  ASSERT_EQ(node->SetName(partner->GetName()->c_str()), 0);
  ASSERT_EQ(node->SetFlags(partner->GetFlags()), 0);
  ASSERT_EQ(node->SetShut(partner->GetShut()), 0);
  HeaderElementList parameters;
  ASSERT_EQ(partner->EnumParameters(parameters), 0);
  for (size_t i = 0; i < parameters.size(); ++i) {
    ParameterElement* parameter = parameters.Get<ParameterElement>(i);
    auto copy = node->AddParameter(parameter->GetName()->c_str());
    ASSERT_EQ(copy->SetText(parameter->GetText()->c_str()), 0);
  }
  ASSERT_GT(SaveXmlDocument(document.get(), "C:\\converted.lvdsk"), 0);

  XmlDocPtr loaded = LoadXmlDocument("C:\\converted.lvdsk");
  ASSERT_TRUE(loaded);
  XmlNodeVector found;
  ASSERT_EQ(XmlQuery(loaded.get(), nullptr, found, "//header/device/storages/storage"), 0);
  auto device = MakeXmlStorageElement(found[0]);
  EXPECT_EQ(device->GetName(), "Duplane");
  EXPECT_EQ(device->GetType(), 3);
  EXPECT_EQ(device->GetSize(), 512u * 2048);
  EXPECT_STREQ(device->GetInquiry().serial, "SN-1");
  EXPECT_EQ(device->GetGeometry().cylinders, 100);
  ASSERT_EQ(
      XmlQuery(loaded.get(), nullptr, found, "//header/system/resources/storages/storage[@id=2]"),
      0);
  auto remote = MakeXmlStorageElement(found[0]);
  EXPECT_EQ(remote->GetType(), 2);
  EXPECT_EQ(remote->GetName(), "iqn.2026-12.local.lumivane:partner1");
  auto authentication = remote->GetAuthentication();
  EXPECT_EQ(authentication->login, "login1");
  EXPECT_EQ(authentication->passwd, "clear-secret");
  HeaderElementList links;
  ASSERT_EQ(remote->GetTransport()->EnumLinks(links, -1), 0);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links.Get<LinkElement>(0)->GetPeer().port, 3260);
  EXPECT_EQ(links.Get<LinkElement>(2)->GetType(), 1);
  ASSERT_EQ(XmlQuery(loaded.get(), xmlDocGetRootElement(loaded.get()), found, "./node"), 0);
  auto converted_node = MakeXmlNodeElement(found[0]);
  EXPECT_EQ(converted_node->GetParameter("priority")->GetUInt32(), 2u);
  EXPECT_EQ(converted_node->GetParameter("type")->GetInt32(), 1);
  EXPECT_EQ(converted_node->GetFlags(), 0x11u);
  EXPECT_TRUE(converted_node->GetShut());
  EXPECT_EQ(Read("converted.lvdsk").find("clear-secret"), std::string::npos);
}

}  // namespace
}  // namespace duplane
