// Listing replies read into the browser's entries, disks and image folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/dialogs/image_browser/browser_listing.h"
#include "console/dialogs/image_browser/filter_description.h"
#include "console/services/localization/localization_manager.h"
#include "platform/os/tests/temp_folder.h"

namespace {

// One record element with its lines.
std::string Record(const std::string& kind, const std::vector<std::string>& lines) {
  std::string text = "<" + kind + ">";
  for (const std::string& line : lines) text += "<ParamLine><![CDATA[" + line + "]]></ParamLine>";
  return text + "</" + kind + ">";
}

std::string Reply(const std::string& records) { return "<response>" + records + "</response>"; }

std::vector<std::string> Names(const BrowserListing& listing) {
  std::vector<std::string> names;
  for (const auto& item : listing.items) names.push_back(item->name);
  return names;
}

class ImageBrowserListing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static os::testing::TempFolder home;
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  BrowserListing listing_;
};

TEST_F(ImageBrowserListing, FoldersComeBeforeFilesInReplyOrder) {
  const std::string body =
      Reply(Record("File", {"b.img", "01/02/2020 10:00", "0", "1", "12M"}) +
            Record("Dir", {"Zeta", "01/02/2020 09:00"}) + Record("File", {"a.img", "", "3", "-4", "3k"}) +
            Record("Dir", {"Alpha", ""}) + Record("File", {"notes", "", "0", "0", "4096"}));
  listing_.Parse(body, false, nullptr);
  EXPECT_EQ(Names(listing_), (std::vector<std::string>{"Zeta", "Alpha", "b.img", "a.img", "notes"}));
  const ItemInfo& b = *listing_.items[2];
  EXPECT_TRUE(b.isFile && !b.isFolder && !b.isDisk && !b.isRoot);
  EXPECT_EQ(b.sizeText, "12 MB");
  EXPECT_EQ(b.byteSize, "12582912");
  EXPECT_EQ(b.dateText, "01/02/2020 10:00");
  EXPECT_EQ(listing_.items[3]->firstNumber, 3);
  EXPECT_EQ(listing_.items[3]->secondNumber, -4);
  EXPECT_TRUE(listing_.items[0]->isFolder);
  EXPECT_TRUE(listing_.items[0]->path.empty()) << "the dialog sets the paths";

  listing_.Parse(body, true, nullptr);
  EXPECT_EQ(Names(listing_), (std::vector<std::string>{"Zeta", "Alpha"})) << "folders only";
}

TEST_F(ImageBrowserListing, TheFilterTestsTheExtensionWithItsDot) {
  const std::string body = Reply(Record("File", {"a.img", "", "0", "0", "1"}) +
                                 Record("File", {"b.IMG", "", "0", "0", "1"}) +
                                 Record("File", {"img", "", "0", "0", "1"}) +
                                 Record("File", {"c.tar.img", "", "0", "0", "1"}));
  FilterDescription filter;
  filter.AddExtension(".img");
  listing_.Parse(body, false, &filter);
  EXPECT_EQ(Names(listing_), (std::vector<std::string>{"a.img", "c.tar.img"}));
  filter.AddExtension("img");
  listing_.Parse(body, false, &filter);
  EXPECT_EQ(Names(listing_), (std::vector<std::string>{"a.img", "img", "c.tar.img"}))
      << "a name without a dot is tested whole";
  FilterDescription none;
  listing_.Parse(body, false, &none);
  EXPECT_EQ(listing_.items.size(), 4u);
}

TEST_F(ImageBrowserListing, DisksCarryTheirFigures) {
  listing_.Parse(Reply(Record("Disk", {"C", "400m", "100m"}) + Record("Disk", {"D", "1536m", "0m"}) +
                       Record("Dir", {"x", ""})),
                 false, nullptr);
  ASSERT_EQ(listing_.disks.size(), 2u);
  EXPECT_EQ(Names(listing_), (std::vector<std::string>{"C", "D", "x"}));
  EXPECT_TRUE(listing_.items[0]->isDisk);
  EXPECT_EQ(listing_.disks[0].name, "C");
  EXPECT_EQ(listing_.disks[0].totalText, "400 MB");
  EXPECT_EQ(listing_.disks[0].freeText, "100 MB");
  EXPECT_EQ(listing_.disks[0].usedPercent, "75");
  EXPECT_EQ(listing_.disks[1].usedPercent, "100");
}

TEST_F(ImageBrowserListing, ImageFoldersAreKeptUntilAReplyCarriesSome) {
  listing_.Parse(Reply(Record("ImageDir", {"My Computer", "s", "*", "1 5", "1 2 3 4 70000", "Single", "t"}) +
                       Record("ImageDir", {"No extension", "s", "", "0 0", "0 0 0 0 0", "", ""}) +
                       Record("ImageDir", {"Images", "", "img", "0 7", "257 0 0 0 0", "Double"})),
                 false, nullptr);
  ASSERT_EQ(listing_.imageFolders.size(), 2u) << "a folder without an extension is not kept";
  const RootItemInfo& computer = listing_.imageFolders[0];
  EXPECT_EQ(computer.name, "My Computer");
  EXPECT_EQ(computer.extension, "*");
  EXPECT_EQ(computer.value, (uint64_t{1} << 32) | 5);
  EXPECT_EQ(computer.flag1, 1);
  EXPECT_EQ(computer.flag4, 4);
  EXPECT_EQ(computer.flag5, 70000u);
  EXPECT_TRUE(computer.single);
  EXPECT_EQ(computer.thirdText, "t");
  EXPECT_EQ(listing_.imageFolders[1].flag1, 1) << "the low byte of each flag";
  EXPECT_FALSE(listing_.imageFolders[1].single);

  listing_.Parse(Reply(Record("Dir", {"x", ""})), false, nullptr);
  EXPECT_EQ(listing_.imageFolders.size(), 2u) << "a reply without image folders keeps them";
  listing_.Parse(Reply("<ImageDir/>"), false, nullptr);
  EXPECT_TRUE(listing_.imageFolders.empty()) << "any image-folder element replaces them";
}

TEST_F(ImageBrowserListing, BrokenRepliesLeaveTheEntriesEmpty) {
  for (const char* body : {"", "not xml", "<response>", "<Disk/>"}) {
    listing_.Parse(Reply(Record("Dir", {"kept?", ""})), false, nullptr);
    listing_.Parse(body, false, nullptr);
    EXPECT_TRUE(listing_.items.empty()) << body;
    EXPECT_TRUE(listing_.disks.empty()) << body;
  }
  listing_.Parse(Reply("<Dir/>" + Record("Dir", {"", ""}) + Record("Dir", {"y"})), false, nullptr);
  EXPECT_EQ(Names(listing_), (std::vector<std::string>{"", "y"})) << "a record without lines is skipped";
}

}  // namespace
