// A mirrored device created from its header over the real image-file device: the creation keys
// it requires, what the header's node type makes of it, the header brought in line with the
// storage, the INQUIRY data, the partner nodes, the header statuses and the module's count of
// automatic synchronisations.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/header/header_creation.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "tests/support/loopback_block.h"

namespace duplane {
namespace {

constexpr uint64_t kMiB = 1u << 20;
constexpr char kHeader[] = "C:\\images\\m.lvdsk";
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:m";
constexpr char kPartner[] = "iqn.2026-12.local.lumivane:partner";

class DeviceCreationTest : public testing::ImageDeviceHostTest {
 protected:
  void SetUp() override {
    testing::ImageDeviceHostTest::SetUp();
    ASSERT_TRUE(Plain("plain1", 4 * kMiB));
  }

  // The header of node types `types` ("#p0=<own>;#p1=<partner>") whose storage is the service
  // device plain1, recorded with `size_mb` and the further pairs.
  void MakeHeader(const std::string& types, const std::string& size_mb = "4",
                  ssc::Pairs more = {}) {
    // The partner's links go to an address where nothing listens.
    const std::string nowhere = test_support::LoopbackBlock::SilentAddress();
    ssc::Pairs pairs = {{"name", "m"},
                        {"file", "plain1"},
                        {"size", size_mb},
                        {"PartnerTargetName", std::string("#p0=") + kTarget + ";#p1=" + kPartner},
                        {"NodeType", types},
                        {"Priority", "#p0=1;#p1=2"},
                        {"PartnerIP", "#p0=" + nowhere + ":sync:3260:1;#p1=" + nowhere + ":sync:3260:1," +
                                      nowhere + ":heartbeat:3260:2"},
                        {"AuthChapType", "#p0=None;#p1=None"},
                        {"AuthChapLogin", "#p0=;#p1="},
                        {"AuthChapPassword", "#p0=;#p1="},
                        {"AuthMChapName", "#p0=;#p1="},
                        {"AuthMChapSecret", "#p0=;#p1="}};
    pairs.insert(pairs.end(), more.begin(), more.end());
    std::vector<ssc::NameValuePair> list;
    for (const auto& [name, value] : pairs) list.push_back({name.c_str(), value.c_str()});
    ASSERT_EQ(HAUtility::create_header(kHeader, list.data(), static_cast<uint32_t>(list.size())),
              0u);
  }
  // The creation the plug-in's entry point makes for the header over plain1.
  DeviceCreation Creation(const std::string& serial = "SER1") {
    return CreationOver(kTarget, kHeader, "plain1", serial);
  }
  std::string HeaderText() {
    std::ifstream in(root_ / "volumes" / "C" / "images" / "m.lvdsk", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string LogText() {
    std::string text;
    for (const std::string& line : logger_.Messages()) text.append(line).append("\n");
    return text;
  }
  testing::CaptureLogger logger_{0, 1u << 21};
  testing::ScopedServiceLogger use_logger_{&logger_};

  // The `sync_status` item of node `name` in the header on disk (-1 when it has none).
  int32_t HeaderSyncStatus(const char* name) {
    HeaderDocument header;
    if (header.Open(kHeader, true) != 0) return -2;
    HeaderNodeRef node = header.GetNamedNode(name, true);
    HeaderNodeRef status = node.GetChild("sync_status");
    return status.empty() ? -1 : status.GetInt32();
  }
};

TEST_F(DeviceCreationTest, TheRequiredKeysAreCheckedBeforeTheHeaderIsRead) {
  MakeHeader("#p0=1;#p1=1");
  const std::string before = HeaderText();
  struct Case {
    const char* what;
    std::string target, header, serial;
  };
  const Case cases[] = {{"no serial id", kTarget, kHeader, ""},
                        {"no target name", "", kHeader, "SER1"},
                        {"no header path", kTarget, "", "SER1"}};
  for (const Case& c : cases) {
    DeviceCreation creation = Creation(c.serial);
    creation.own_target_name = c.target;
    creation.header_path = c.header;
    CHADevice device;
    EXPECT_EQ(device.CreateDevice(nullptr, creation), 87u) << c.what;
    const std::string line = "CHADevice::CreateDevice: EXITing with failure, one of the required "
                             "parameters was not specified(TargetName = " +
                             c.target + ", Vorlanset = " + c.header + ", SerialIdStr = " +
                             c.serial + ")!";
    EXPECT_NE(LogText().find(line), std::string::npos) << c.what << "\n" << LogText();
    EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);
  }
  EXPECT_EQ(HeaderText(), before);
  // The storage handed in each time was given back: plain1 closes.
  EXPECT_EQ(host_->CloseDevice("plain1", 0), ssc::kStatusSuccess);
}

TEST_F(DeviceCreationTest, AHeartbeatNodeHasNoStorageLocksOrInquiryButItsPartner) {
  MakeHeader("#p0=4;#p1=1");
  CHADevice device;
  ASSERT_EQ(device.CreateDevice(nullptr, Creation()), 0u) << LogText();
  std::vector<CHAPartnerNode*> partners;
  device.GetPartnerNodes(&partners, kNodesAll);
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_STREQ(partners[0]->Name(), kPartner);
  EXPECT_EQ(partners[0]->GetNodeType(), static_cast<uint32_t>(SYNCH_MIRROR));
  EXPECT_EQ(device.distributed_section, nullptr);
  const std::vector<uint8_t> inquiry(device.InquiryData(), device.InquiryData() + 104);
  EXPECT_EQ(inquiry, std::vector<uint8_t>(104, 0));
  EXPECT_EQ(LogText().find("Inquiry data"), std::string::npos);

  // Its own entry is never written; a partner's verdict only when forced or SYNC.
  const int32_t own = HeaderSyncStatus("Duplane");
  device.UpdateHdrStatus(nullptr, 0, true, false);
  EXPECT_EQ(HeaderSyncStatus("Duplane"), own);
  device.UpdateHdrStatus(partners[0], 1, false, false);
  EXPECT_EQ(HeaderSyncStatus(kPartner), 1);
  device.UpdateHdrStatus(partners[0], 0, false, false);
  EXPECT_EQ(HeaderSyncStatus(kPartner), 1) << "no synchronized partner: not forced, not written";
  device.UpdateHdrStatus(partners[0], 0, true, false);
  EXPECT_EQ(HeaderSyncStatus(kPartner), 0);
  partners[0]->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  device.UpdateHdrStatuses();
  EXPECT_EQ(HeaderSyncStatus(kPartner), 1);
  EXPECT_EQ(HeaderSyncStatus("Duplane"), own);
  EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);
  EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);
}

TEST_F(DeviceCreationTest, AMirrorBringsItsHeaderInLineWithTheStorage) {
  // Recorded larger than the storage, an older "lvdsk" storage name, no storage signature, and
  // another serial than the creation's.
  MakeHeader("#p0=1;#p1=1", "8", {{"serial", "OLDSERIAL"}});
  {
    std::string text = HeaderText();
    const std::string local = "name=\"plain1\" type=\"device\"";
    const size_t at = text.find(local);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, local.size(), "name=\"C:\\images\\old.lvdsk\" type=\"file\"");
    std::ofstream(root_ / "volumes" / "C" / "images" / "m.lvdsk", std::ios::binary) << text;
  }
  CHADevice device;
  DeviceCreation creation = Creation("NEWSERIAL");
  creation.module_vendor_id = "MODULEVD";
  ASSERT_EQ(device.CreateDevice(nullptr, creation), 0u) << LogText();
  EXPECT_EQ(device.capacity_in_blocks() * device.geometry().sector_size, 4 * kMiB);
  {
    HeaderDocument header;
    ASSERT_EQ(header.Open(kHeader, true), 0);
    HeaderNodeRef entry = header.GetStorageByLun(0, true);
    EXPECT_EQ(entry.GetSize(), 4 * kMiB);
    const InquiryRecord identity = entry.GetInquiry();
    EXPECT_STREQ(identity.serial, "NEWSERIAL");
    HeaderNodeRef storage = header.GetNamedNode("Duplane", true).GetFirstNodeStorage();
    EXPECT_STREQ(storage.GetText().c_str(), "plain1");
    EXPECT_EQ(storage.GetType(), 3);
  }
  // The header's own vendor comes first; the module's identification only fills an empty one.
  const uint8_t* inquiry = device.InquiryData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(inquiry + 8), 8), "LUMIVANE");
  EXPECT_EQ(inquiry[2], 6);
  EXPECT_EQ(inquiry[4], 99);
  EXPECT_EQ(inquiry[6], 0x10);
  EXPECT_EQ(inquiry[59], 0xC0);
  // A mirror has all its locks and one sharer set per partner.
  ASSERT_NE(device.distributed_section, nullptr);
  std::vector<CHAPartnerNode*> partners;
  device.GetPartnerNodes(&partners, kNodesSynchronous);
  EXPECT_EQ(partners.size(), 1u);

  // Not synchronized itself, a mirror records only SYNC values unless forced.
  device.UpdateHdrStatus(nullptr, 1, false, false);
  EXPECT_EQ(HeaderSyncStatus("Duplane"), 1);
  device.UpdateHdrStatus(nullptr, 0, false, false);
  EXPECT_EQ(HeaderSyncStatus("Duplane"), 1);
  device.UpdateHdrStatus(nullptr, 0, true, false);
  EXPECT_EQ(HeaderSyncStatus("Duplane"), 0);
  EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);

  // A smaller recorded size is kept at the next creation; an empty vendor takes the module's.
  {
    HeaderDocument header;
    ASSERT_EQ(header.Open(kHeader, false), 0);
    HeaderNodeRef entry = header.GetStorageByLun(0, false);
    ASSERT_EQ(entry.SetSize(2 * kMiB), 0);
  }
  std::string text = HeaderText();
  const size_t vendor = text.find("<vendor id=\"LUMIVANE\"");
  ASSERT_NE(vendor, std::string::npos) << text;
  text.replace(vendor, 21, "<vendor id=\"\"");
  std::ofstream(root_ / "volumes" / "C" / "images" / "m.lvdsk", std::ios::binary) << text;
  CHADevice again;
  creation = Creation("NEWSERIAL");
  creation.module_vendor_id = "MODULEVD";
  ASSERT_EQ(again.CreateDevice(nullptr, creation), 0u) << LogText();
  EXPECT_EQ(again.capacity_in_blocks() * again.geometry().sector_size, 2 * kMiB);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.InquiryData() + 8), 8), "MODULEVD");
  EXPECT_NE(LogText().find("CHADevice::InitInquiryData: Inquiry data: VendorId 'MODULEVD'"),
            std::string::npos);
  EXPECT_EQ(again.CloseDevice(nullptr, 0), 0u);
}

TEST_F(DeviceCreationTest, AClosingDeviceLeavesTheCountOfAutomaticSynchronisations) {
  MakeHeader("#p0=1;#p1=1", "4", {{"IsAutoSynchEnabled", "1"}});
  const uint32_t before = CHADevice::AutoSyncDeviceCount();
  CHADevice device;
  ASSERT_EQ(device.CreateDevice(nullptr, Creation()), 0u) << LogText();
  EXPECT_EQ(CHADevice::AutoSyncDeviceCount(), before + 1);
  EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);
  EXPECT_EQ(CHADevice::AutoSyncDeviceCount(), before);
  EXPECT_EQ(device.CloseDevice(nullptr, 0), 0u);
  EXPECT_EQ(CHADevice::AutoSyncDeviceCount(), before);
}

}  // namespace
}  // namespace duplane
