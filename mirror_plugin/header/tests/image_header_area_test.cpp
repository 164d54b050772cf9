#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/header/image_header_area.h"
#include "mirror_plugin/header/partner_info.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/tests/image_area_records.h"
#include "platform/os/file.h"

namespace duplane {
namespace {

class ImageHeaderAreaTest : public testing::HeaderFixture {
 protected:
  os::File OpenImage(const std::string& bytes, uint64_t size = kImageHeaderMinimumFile) {
    std::string content = bytes;
    content.resize(size, '\0');
    const std::string name = "image" + std::to_string(++images_) + ".img";
    Write(name, content);
    os::File file;
    EXPECT_EQ(file.Open(Host(name).string(), os::kAccessReadWrite, os::kShareNone,
                        os::FileDisposition::kOpenExisting),
              os::kErrorSuccess);
    return file;
  }
  int images_ = 0;
};

TEST_F(ImageHeaderAreaTest, FindsTheAreaOrSaysWhyNot) {
  os::File with_area = OpenImage(testing::AreaRecord("HEADER_SIZE", testing::U32(8192)));
  EXPECT_EQ(FindImageHeaderArea(&with_area), 8192u);

  os::File plain = OpenImage("no header here");
  EXPECT_EQ(FindImageHeaderArea(&plain), 0u);
  EXPECT_EQ(os::ThreadError(), os::kErrorNotFound);

  os::File small = OpenImage(testing::AreaRecord("HEADER_SIZE", testing::U32(8192)), 1048575);
  EXPECT_EQ(FindImageHeaderArea(&small), 0u);
  EXPECT_EQ(os::ThreadError(), os::kErrorFileInvalid);

  EXPECT_EQ(FindImageHeaderArea(nullptr), 0u);
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidParameter);
}

TEST_F(ImageHeaderAreaTest, ReadsTheLocalNodeAndItsPartner) {
  const std::string area = testing::LegacyArea(8192, "iqn.partner", "127.1.0.2,127.1.0.3");
  os::File image = OpenImage(area);
  bool auto_sync = false, shut = false;
  uint32_t delay = 0, sessions = 0;
  std::vector<Lv_Partner_Info> nodes(5);
  EXPECT_EQ(ReadImageHeaderArea(&image, 8192, &auto_sync, &shut, &delay, &sessions, &nodes), 12u);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].priority, 1u);
  EXPECT_EQ(nodes[1].target_name, "iqn.partner");
  EXPECT_EQ(nodes[1].priority, 2u);
  ASSERT_EQ(nodes[1].sync_channels.size(), 2u);
  EXPECT_STREQ(nodes[1].sync_channels[1].partner_address, "127.1.0.3");
  EXPECT_EQ(nodes[1].sync_channels[1].partner_port, 3260);
  EXPECT_EQ(nodes[1].heartbeat_channels.size(), 1u);
  EXPECT_EQ(nodes[1].auth_type, 1u);
  EXPECT_STREQ(nodes[1].chap_password, "legacy-secret");
  EXPECT_TRUE(auto_sync);
  EXPECT_FALSE(shut);
  EXPECT_EQ(delay, 50u);
  EXPECT_EQ(sessions, 2u);
}

TEST_F(ImageHeaderAreaTest, RefusesUnknownRecordsOtherTypesAndMissingPartners) {
  struct Case {
    std::string area;
    uint32_t error;
  };
  const std::string size = testing::AreaRecord("HEADER_SIZE", testing::U32(4096));
  const Case cases[] = {
      {size + testing::AreaRecord("SURPRISE", "x"), os::kErrorFileCorrupt},
      {size + testing::AreaRecord("HEADER_TYPE", testing::U32(2)), os::kErrorInvalidData},
      {size + testing::AreaRecord("TARGET_NAME", "iqn.partner"), os::kErrorFileCorrupt},
      {size + testing::AreaRecord("PARTNER_ADDRS", "127.1.0.2"), os::kErrorFileCorrupt},
  };
  for (const Case& c : cases) {
    os::File image = OpenImage(c.area);
    bool flag = false;
    uint32_t delay = 0, sessions = 0;
    std::vector<Lv_Partner_Info> nodes;
    EXPECT_EQ(ReadImageHeaderArea(&image, 4096, &flag, &flag, &delay, &sessions, &nodes), 0u);
    EXPECT_EQ(os::ThreadError(), c.error);
  }
}

TEST_F(ImageHeaderAreaTest, RewritesTheAreaAndWipesTheOldRecords) {
  os::File image = OpenImage(testing::LegacyArea(8192, "iqn.partner", "127.1.0.2"));
  EXPECT_EQ(WriteImageHeaderArea(&image, 1000), os::kErrorInvalidParameter);
  EXPECT_EQ(WriteImageHeaderArea(&image, 4096), os::kErrorSuccess);
  EXPECT_EQ(FindImageHeaderArea(&image), 4096u);
  image.Close();
  const std::string bytes = Read("image1.img");
  EXPECT_EQ(bytes.find("legacy-secret"), std::string::npos);
  EXPECT_EQ(bytes.find("iqn.partner"), std::string::npos);

  os::File again = OpenImage(bytes);
  EXPECT_EQ(WriteImageHeaderArea(&again, 0), os::kErrorSuccess);
  EXPECT_EQ(FindImageHeaderArea(&again), 0u);
  EXPECT_EQ(os::ThreadError(), os::kErrorNotFound);
}

}  // namespace
}  // namespace duplane
