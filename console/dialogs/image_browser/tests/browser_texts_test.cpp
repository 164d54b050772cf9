// The display forms of the server's sizes, spaces and dates, in the console's English and in
// the user's locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "console/dialogs/image_browser/browser_texts.h"
#include "console/dialogs/image_browser/tests/user_locale.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/tests/temp_folder.h"

namespace {

class ImageBrowserTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static os::testing::TempFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
};

TEST_F(ImageBrowserTexts, SizeTextsInTheUsersLocale) {
  UserLocale german;
  ASSERT_TRUE(german.ok()) << "localedef could not compile de_DE";
  struct {
    const char* server;
    const char* shown;
  } cases[] = {
      {"999m", "999 MB"},   {"0m", "0 MB"},       {"1024m", "1 GB"},   {"1536m", "1,5 GB"},
      {"1048575m", "1024 GB"}, {"1048576m", "1 TB"}, {"12k", "12 KB"}, {"4096", "4096 B"},
      {"12g", ""},          {"12M", "12 MB"},     {"", ""},            {"x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSizeText(c.server), c.shown) << c.server;
}

TEST_F(ImageBrowserTexts, SizeTextsToBytes) {
  struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"1 GB", "1073741824"}, {"2kb", "2048"}, {"12m", "12582912"}, {"12M", "12582912"},
      {"3k", "3072"},         {"1 TB", "1099511627776"}, {"4096", "4096"}, {"900 KB", "921600"},
      {"", "0"},              {"MB", "0"},     {"7 B", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeTextToBytes(c.text), c.bytes) << c.text;
}

TEST_F(ImageBrowserTexts, UsedPercentOfADisk) {
  struct {
    const char* total;
    const char* free;
    const char* used;
  } cases[] = {
      {"400m", "100m", "75"},
      {"400M", "300M", "25"},
      {"400m", "0m", "100"},
      {"0m", "5m", ""},
      {"x", "0m", "100"},
      {"400", "100m", ""},                // a total without its unit counts as 0
      {"30000000m", "10000000m", "66"},   // beyond what 32 bits hold once multiplied by 100
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UsedPercentText(c.total, c.free), c.used) << c.total << " " << c.free;
  }
}

TEST_F(ImageBrowserTexts, DatesFollowTheUsersShortDateFormat) {
  const ShortDateFormat plain = GetShortDateFormat();
  EXPECT_EQ(plain.separator, "/") << plain.format;
  EXPECT_EQ(FormatServerDate("03/25/2014 10:20"), "03/25/2014 10:20");
  EXPECT_EQ(FormatServerDate(""), "");
  EXPECT_EQ(FormatServerDate("2014-03-25"), "2014-03-25") << "a date without its parts is shown as sent";
  UserLocale german;
  ASSERT_TRUE(german.ok()) << "localedef could not compile de_DE";
  EXPECT_EQ(GetShortDateFormat().format, "dd.MM.yyyy");
  EXPECT_EQ(FormatServerDate("03/25/2014 10:20"), "25.03.2014 10:20");
  EXPECT_EQ(FormatServerDate("12/01/2020/x"), "01.12.2020") << "the third part ends at the next /";
}

}  // namespace
