#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>

#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/header/inquiry_ids.h"
#include "mirror_plugin/header/tests/header_fixture.h"
#include "mirror_plugin/header/value_encoding.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/md5.h"

namespace duplane {
namespace {

class HeaderNamesTest : public testing::HeaderFixture {};

TEST_F(HeaderNamesTest, HeaderPathsKeepTheFolderAndTakeTheExtension) {
  EXPECT_TRUE(IsHeaderPath("C:\\Store\\dev1.LVDSK"));
  EXPECT_FALSE(IsHeaderPath("C:\\Store.lvdsk\\dev1"));
  EXPECT_FALSE(IsHeaderPath("C:\\Store\\dev1.img"));
  errno = 0;
  EXPECT_FALSE(IsHeaderPath(nullptr));
  EXPECT_EQ(errno, errno_value::kInvalid);

  char path[kHeaderPathCapacity + 1];
  ASSERT_EQ(MakeHeaderPath(path, "C:\\Store\\dev1.img"), 0);
  EXPECT_STREQ(path, "C:\\Store\\dev1.lvdsk");
  ASSERT_EQ(MakeHeaderPath(path, "D:\\Images\\disk1"), 0);
  EXPECT_STREQ(path, "D:\\Images\\disk1.lvdsk");

  ASSERT_EQ(MakeHeaderPath(path, "C:\\"), 0);
  EXPECT_TRUE(std::regex_match(std::string(path),
                               std::regex(R"(C:\\Lumivane_Device_[A-Za-z0-9]{6}\.lvdsk)")))
      << path;

  const std::string long_path = "C:\\" + std::string(255, 'n') + ".img";
  errno = 0;
  EXPECT_EQ(MakeHeaderPath(path, long_path.c_str()), -1);
  EXPECT_EQ(errno, errno_value::kRange);
}

TEST_F(HeaderNamesTest, UniqueNamesAndTemporaryPaths) {
  char name[] = "C:\\Lumivane_Device_XXXXXX.lvdsk";
  ASSERT_EQ(MakeUniqueName(name), 0u);
  EXPECT_EQ(std::string(name).find("XXXXXX"), std::string::npos);
  char plain[] = "C:\\dev.lvdsk";
  EXPECT_EQ(MakeUniqueName(plain), 123u);
  EXPECT_EQ(MakeUniqueName(nullptr), 87u);

  char* temp = MakeTempPath("C:\\dev.lvdsk");
  EXPECT_STREQ(temp, "C:\\dev.lvdsk.tmp");
  std::free(temp);
  errno = 0;
  EXPECT_EQ(MakeTempPath(""), nullptr);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

std::array<uint8_t, 16> Md5Of(const std::string& text) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, text.data(), text.size());
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &context);
  std::array<uint8_t, 16> bytes;
  std::memcpy(bytes.data(), digest, 16);
  return bytes;
}

TEST(CompleteInquiryIdsTest, FillsTextsAndDerivesIdentifiers) {
  const auto digest = Md5Of("ABC");
  {
    InquiryRecord record{};
    std::strcpy(record.serial, "ABC");
    ASSERT_EQ(CompleteInquiryIds(record), 0);
    EXPECT_EQ(std::string(record.vendor, 8), "LUMIVANE");
    EXPECT_EQ(std::string(record.product, 16), "LUMIVANE        ");
    EXPECT_EQ(std::string(record.revision, 4), "0001");
    std::array<uint8_t, 16> eui{};
    std::memcpy(eui.data(), digest.data(), 8);
    if (eui[0] == 0) eui[0] = 1;
    EXPECT_EQ(std::memcmp(record.eui64, eui.data(), 16), 0);
  }
  {
    InquiryRecord record{};
    std::strcpy(record.serial, "ABC");
    record.naa[0] = 0xFF;
    ASSERT_EQ(CompleteInquiryIds(record), 0);
    std::array<uint8_t, 16> naa = digest;
    naa[0] = 0x30;
    EXPECT_EQ(std::memcmp(record.naa, naa.data(), 16), 0);
    EXPECT_EQ(record.eui64[0], 0);
  }
  {
    InquiryRecord record{};
    std::strcpy(record.vendor, "ACME");
    ASSERT_EQ(CompleteInquiryIds(record), 0);
    EXPECT_STREQ(record.vendor, "ACME");
    EXPECT_NE(record.eui64[0], 0);
    EXPECT_EQ(std::string(record.serial), FormatHex({record.eui64, 8}));
  }
  {
    InquiryRecord record{};
    std::strcpy(record.serial, "KEEP");
    record.eui64[5] = 9;  // an identifier is there: nothing derived
    ASSERT_EQ(CompleteInquiryIds(record), 0);
    EXPECT_EQ(record.eui64[0], 0);
    EXPECT_EQ(record.eui64[5], 9);
  }
}

}  // namespace
}  // namespace duplane
