#include "mirror_plugin/header/image_header_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/tests/image_area_records.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

using testing::AreaRecord;
using testing::Text;
using testing::U32;

class ImageHeaderAreaTest : public testing::HeaderFixture {
 protected:
  // An image whose start is `bytes`, filled up to `size` with `fill`.
  os::File OpenImage(const std::string& bytes, uint64_t size = kImageHeaderMinimumFile,
                     char fill = '\0') {
    std::string content = bytes;
    content.resize(size, fill);
    name_ = "image" + std::to_string(++images_) + ".img";
    Write(name_, content);
    os::File file;
    EXPECT_EQ(file.Open(Host(name_).string(), os::kAccessReadWrite, os::kShareNone,
                        os::FileDisposition::kOpenExisting),
              os::kErrorSuccess);
    return file;
  }
  struct Outcome {
    uint32_t count = 0;
    uint32_t error = 0;
    bool auto_sync = false;
    bool shut = true;
    uint32_t delay = 0;
    uint32_t sessions = 0;
    std::vector<Lv_Partner_Info> nodes = std::vector<Lv_Partner_Info>(5);
  };
  Outcome ReadPartners(const std::string& area, uint32_t area_size) {
    os::File image = OpenImage(area);
    Outcome outcome;
    outcome.count = TaggedHeader_ReadPartners(&image, area_size, &outcome.auto_sync, &outcome.shut,
                                              &outcome.delay, &outcome.sessions, &outcome.nodes);
    outcome.error = os::ThreadError();
    return outcome;
  }
  std::string name_;
  int images_ = 0;
};

TEST_F(ImageHeaderAreaTest, FindsTheSizeOrSaysWhyNot) {
  struct Case {
    const char* what;
    std::string start;
    uint64_t file_size;
    uint32_t size;
    uint32_t error;
  };
  const std::string size_record = AreaRecord("HEADER_SIZE", U32(8192));
  std::string long_tag = size_record;
  long_tag[8] = 'X';
  const Case cases[] = {
      {"an area", size_record, kImageHeaderMinimumFile, 8192, 0},
      {"no tag", "no header here", kImageHeaderMinimumFile, 0, os::kErrorNotFound},
      {"a tag longer than LUMIVANE", long_tag, kImageHeaderMinimumFile, 0, os::kErrorNotFound},
      {"1 MiB less one byte", size_record, kImageHeaderMinimumFile - 1, 0, os::kErrorFileInvalid},
      {"an unchecked first key", AreaRecord("ANY_KEY", U32(4096)), kImageHeaderMinimumFile, 4096,
       0},
      {"an area of the whole file", AreaRecord("HEADER_SIZE", U32(kImageHeaderMinimumFile)),
       kImageHeaderMinimumFile, uint32_t(kImageHeaderMinimumFile), 0},
      {"an area past the file's end", AreaRecord("HEADER_SIZE", U32(kImageHeaderMinimumFile + 512)),
       kImageHeaderMinimumFile, 0, os::kErrorFileCorrupt},
      {"an area of 4 GiB", AreaRecord("HEADER_SIZE", U32(0xFFFFFE00u)), kImageHeaderMinimumFile, 0,
       os::kErrorFileCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os::File image = OpenImage(c.start, c.file_size);
    EXPECT_EQ(TaggedHeader_GetSize(&image), c.size);
    EXPECT_EQ(os::ThreadError(), c.error);
  }
  EXPECT_EQ(TaggedHeader_GetSize(nullptr), 0u);
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidParameter);
}

TEST_F(ImageHeaderAreaTest, ReadsThisNodeAndItsPartner) {
  Outcome read = ReadPartners(testing::LegacyArea(8192, "iqn.partner", "127.1.0.2"), 8192);
  EXPECT_EQ(read.error, 0u);
  EXPECT_EQ(read.count, testing::kLegacyRecordCount);
  ASSERT_EQ(read.nodes.size(), 2u);
  const Lv_Partner_Info& local = read.nodes[0];
  const Lv_Partner_Info& partner = read.nodes[1];
  EXPECT_EQ(local.node_type, kSynchMirror);
  EXPECT_EQ(local.priority, 0u);
  EXPECT_EQ(partner.node_type, kSynchMirror);
  EXPECT_EQ(partner.priority, 1u);
  EXPECT_EQ(partner.target_name, "iqn.partner");
  ASSERT_EQ(partner.sync_channels.size(), 1u);
  EXPECT_STREQ(partner.sync_channels[0].local_address, "0.0.0.0");
  EXPECT_STREQ(partner.sync_channels[0].partner_address, "127.1.0.2");
  EXPECT_EQ(partner.sync_channels[0].partner_port, 3260);
  ASSERT_EQ(partner.heartbeat_channels.size(), 1u);
  EXPECT_STREQ(partner.heartbeat_channels[0].partner_address, "127.1.0.9");
  EXPECT_EQ(partner.heartbeat_channels[0].partner_port, 3260);
  EXPECT_EQ(partner.auth_type, 1u);
  EXPECT_STREQ(partner.chap_login, "legacy-login");
  EXPECT_STREQ(partner.chap_password, "legacy-secret");
  EXPECT_TRUE(read.auto_sync);
  EXPECT_TRUE(read.shut) << "a flag no record names keeps the caller's value";
  EXPECT_EQ(read.delay, 50u);
  EXPECT_EQ(read.sessions, 2u);

  // A priority byte of 0 makes this node's priority 1.
  Outcome zero = ReadPartners(testing::LegacyArea(8192, "iqn.partner", "127.1.0.2") +
                                  AreaRecord("NODE_PRIORITY", std::string(1, '\0')),
                              8192);
  EXPECT_EQ(zero.error, 0u);
  EXPECT_EQ(zero.nodes[0].priority, 1u);
  EXPECT_EQ(zero.nodes[1].priority, 0u);
}

TEST_F(ImageHeaderAreaTest, RefusesDamagedOrIncompleteHeaders) {
  const std::string size = AreaRecord("HEADER_SIZE", U32(4096));
  const std::string whole = testing::LegacyRecords("iqn.partner", "127.1.0.2");
  const auto without = [&](const std::string& key) {
    std::string records;
    for (const auto& [k, v] :
         std::vector<std::pair<std::string, std::string>>{{"HEADER_TYPE", Text("Vorlanset_HA")},
                                                          {"P_TARGET_NAME", Text("iqn.partner")},
                                                          {"P_IP", Text("127.1.0.2")},
                                                          {"P_PORT", testing::U16(3260)},
                                                          {"SYNCH_DELAY", U32(10)}}) {
      if (k != key) records += AreaRecord(k, v);
    }
    return records;
  };
  struct Case {
    const char* what;
    std::string records;
    uint32_t count;
    uint32_t error;
  };
  const Case cases[] = {
      {"without P_PORT", without("P_PORT"), 4, os::kErrorFileCorrupt},
      {"without P_TARGET_NAME", without("P_TARGET_NAME"), 4, os::kErrorFileCorrupt},
      {"without P_IP", without("P_IP"), 4, os::kErrorFileCorrupt},
      {"an unknown key",
       AreaRecord("HEADER_TYPE", Text("vorlanset_ha")) + AreaRecord("SURPRISE", "x") + whole, 1,
       os::kErrorFileCorrupt},
      {"another header type",
       AreaRecord("HEADER_VER", U32(1)) + AreaRecord("HEADER_TYPE", Text("Vorlanset_Img")) + whole,
       1, os::kErrorInvalidData},
      {"an authentication of Mutual", AreaRecord("AUTH_TYPE", Text("Mutual")) + whole, 0,
       os::kErrorFileCorrupt},
      {"a partner address of 16 characters", AreaRecord("P_IP", Text("127.100.100.1000")) + whole,
       0, os::kErrorFileCorrupt},
      {"a heartbeat address of 16 characters",
       AreaRecord("HB_P_IP", Text("127.100.100.1000")) + whole, 0, os::kErrorFileCorrupt},
      {"a CHAP secret of 260 characters",
       AreaRecord("MCHAP_SECRET", Text(std::string(260, 's'))) + whole, 0, os::kErrorFileCorrupt},
      {"a record past the area",
       whole + AreaRecord("P_IP", Text("127.1.0.3")).substr(0, 32) + U32(5000),
       testing::kLegacyRecordCount, os::kErrorFileCorrupt},
      {"a record without the tag", whole + std::string(36, 'z'), testing::kLegacyRecordCount,
       os::kErrorFileCorrupt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome read = ReadPartners(size + c.records, 4096);
    EXPECT_EQ(read.count, c.count);
    EXPECT_EQ(read.error, c.error);
  }
  Outcome none = ReadPartners(size + whole, 0);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.error, os::kErrorInvalidParameter);
}

TEST_F(ImageHeaderAreaTest, ReadsMutualChapInAnyCaseAndRecordsUpToTheAreasEnd) {
  const std::string area = AreaRecord("HEADER_SIZE", U32(0)) +
                           testing::LegacyRecords("iqn.partner", "127.1.0.2") +
                           AreaRecord("AUTH_TYPE", Text("mutualchap")) +
                           AreaRecord("MCHAP_NAME", Text("iqn.initiator")) +
                           AreaRecord("MCHAP_SECRET", Text("mutual-secret"));
  // The bytes behind the area are not records: the read stops at its end.
  Outcome read = ReadPartners(area + std::string(64, 'z'), static_cast<uint32_t>(area.size()));
  EXPECT_EQ(read.error, 0u);
  EXPECT_EQ(read.count, testing::kLegacyRecordCount + 3);
  EXPECT_EQ(read.nodes[1].auth_type, 2u);
  EXPECT_STREQ(read.nodes[1].mchap_name, "iqn.initiator");
  EXPECT_STREQ(read.nodes[1].mchap_secret, "mutual-secret");
}

TEST_F(ImageHeaderAreaTest, SetsTheSizeAndClearsTheOldArea) {
  os::File image = OpenImage(testing::LegacyArea(8192, "iqn.partner", "127.1.0.2"));
  EXPECT_EQ(TaggedHeader_SetSize(&image, 1000), os::kErrorInvalidParameter);
  EXPECT_EQ(TaggedHeader_SetSize(&image, 8192), os::kErrorSuccess);
  image.Close();
  EXPECT_NE(Read(name_).find("legacy-secret"), std::string::npos) << "the same size writes nothing";

  os::File shrunk = OpenImage(Read(name_));
  EXPECT_EQ(TaggedHeader_SetSize(&shrunk, 4096), os::kErrorSuccess);
  EXPECT_EQ(TaggedHeader_GetSize(&shrunk), 4096u);
  shrunk.Close();
  const std::string bytes = Read(name_);
  EXPECT_EQ(bytes.find("legacy-secret"), std::string::npos);
  EXPECT_EQ(bytes.find("iqn.partner"), std::string::npos);

  os::File cleared = OpenImage(bytes);
  EXPECT_EQ(TaggedHeader_SetSize(&cleared, 0), os::kErrorSuccess);
  EXPECT_EQ(TaggedHeader_GetSize(&cleared), 0u);
  EXPECT_EQ(os::ThreadError(), os::kErrorNotFound);
  cleared.Close();
  EXPECT_EQ(Read(name_).substr(0, 8192), std::string(8192, '\0'));

  os::File small = OpenImage("", kImageHeaderMinimumFile - 1);
  EXPECT_EQ(TaggedHeader_SetSize(&small, 4096), os::kErrorFileInvalid);

  // A damaged size past the file's end clears nothing and grows nothing.
  const std::string damaged = AreaRecord("HEADER_SIZE", U32(4 * kImageHeaderMinimumFile));
  os::File oversized = OpenImage(damaged, kImageHeaderMinimumFile, 'd');
  EXPECT_EQ(TaggedHeader_SetSize(&oversized, 4096), os::kErrorFileCorrupt);
  oversized.Close();
  std::string expected = damaged;
  expected.resize(kImageHeaderMinimumFile, 'd');
  EXPECT_EQ(Read(name_), expected);
}

TEST_F(ImageHeaderAreaTest, GrowingClearsTheNewAreaAndKeepsTheRestOfItsLastPage) {
  os::File image = OpenImage(AreaRecord("HEADER_SIZE", U32(4096)), kImageHeaderMinimumFile, 'd');
  EXPECT_EQ(TaggedHeader_SetSize(&image, 4608), os::kErrorSuccess);
  EXPECT_EQ(TaggedHeader_GetSize(&image), 4608u);
  image.Close();
  const std::string bytes = Read(name_);
  EXPECT_EQ(bytes.substr(40, 4608 - 40), std::string(4608 - 40, '\0'));
  EXPECT_EQ(bytes.substr(4608), std::string(kImageHeaderMinimumFile - 4608, 'd'));
}

TEST_F(ImageHeaderAreaTest, WipesTheCredentialsAndKeepsTheRestReadable) {
  const std::string area = testing::LegacyArea(8192, "iqn.partner", "127.1.0.2") +
                           AreaRecord("MCHAP_SECRET", Text("mutual-secret"));
  os::File image = OpenImage(area);
  EXPECT_EQ(TaggedHeader_WipeCredentials(&image), os::kErrorSuccess);
  image.Close();
  const std::string bytes = Read(name_);
  for (const char* secret : {"legacy-secret", "legacy-login", "mutual-secret"}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  Outcome read = ReadPartners(bytes, 8192);
  EXPECT_EQ(read.error, 0u);
  EXPECT_EQ(read.nodes[1].target_name, "iqn.partner");
  EXPECT_STREQ(read.nodes[1].chap_password, "");
}

}  // namespace
}  // namespace duplane
