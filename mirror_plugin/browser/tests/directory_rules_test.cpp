#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mirror_plugin/browser/folder_listing.h"
#include "mirror_plugin/browser/image_folders.h"
#include "mirror_plugin/browser/path_resolution.h"
#include "platform/os/windows_path.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

TEST(ImageDirDescriptorTest, FieldsRightsAndRelativeDirectories) {
  ImageFolder entry;
  ASSERT_TRUE(Browser_InitDirInfo(entry, "images|cdv|Images|img,vhd|test", "C:\\svc\\"));
  EXPECT_EQ(entry.path, "C:\\svc\\images");
  EXPECT_EQ(entry.rights, 0x0Bu);
  EXPECT_EQ(entry.alias, "Images");
  EXPECT_EQ(entry.extensions, "img,vhd");
  EXPECT_EQ(entry.comment, "test");
  EXPECT_EQ(entry.rights_text,
            "Create Images : 1,Delete Images : 1,View Subfolders : 1,Create Folders : 0");

  ASSERT_TRUE(Browser_InitDirInfo(entry, "\\\\srv\\share|VCMfd|Net|*", "C:\\svc\\"));
  EXPECT_EQ(entry.path, "\\\\srv\\share");  // absolute: taken as it stands
  EXPECT_EQ(entry.rights, 0x1Fu);
  EXPECT_EQ(entry.comment, "");
  // Only the first nine letters count: a c in tenth place grants nothing.
  EXPECT_FALSE(Browser_InitDirInfo(entry, "*|xxxxxxxxxc|All|*", ""));
  ASSERT_TRUE(Browser_InitDirInfo(entry, "*|xxxxxxxxc|All|*", ""));
  EXPECT_EQ(entry.rights, kFolderCreate);
}

TEST(ImageDirDescriptorTest, InvalidDescriptors) {
  const char* const refused[] = {
      "D:\\img||Images|img",    // three fields: Images are the rights, img the alias
      "D:\\img|c|Im:ages|img",  // a colon in the alias
      "D:\\img|c|a/b|img",
      "D:\\img|c|Images",       // no extensions
      "D:\\img|qz|Images|img",  // no known right
      "",
  };
  for (const char* descriptor : refused) {
    ImageFolder entry;
    EXPECT_FALSE(Browser_InitDirInfo(entry, descriptor, "C:\\svc\\")) << descriptor;
  }
}

ImageFolder Entry(const char* descriptor) {
  ImageFolder entry;
  EXPECT_TRUE(Browser_InitDirInfo(entry, descriptor, "C:\\svc\\")) << descriptor;
  return entry;
}

TEST(DirectoryRulesTest, AliasPathsBareNamesAndBrowseAll) {
  const ImageFolder images = Entry("C:\\img|cdv|Images|img");
  EXPECT_EQ(Browser_GetRealPath(images, "Images\\sub\\a.img"), "C:\\img\\sub\\a.img");
  EXPECT_FALSE(Browser_DirCheckPath(images, "Images"));
  EXPECT_TRUE(Browser_DirCheckPath(images, "images/x"));
  EXPECT_TRUE(Browser_DirCheckPath(images, "c:\\IMG\\x"));
  EXPECT_FALSE(Browser_DirCheckPath(images, "C:\\imgx\\a.txt"));

  const ImageFolder all = Entry("*|v|All|*");
  struct Case {
    const char* path;
    const char* real;
  };
  const Case cases[] = {{"All/C/images/a.img", "C:\\images\\a.img"},
                        {"All/C/", "C:\\"},
                        {"All/C", "C:"},
                        {"*\\D:\\x", "D:\\x"},
                        {"E/data", "E:\\data"},
                        {"F:\\abs", "F:\\abs"}};
  for (const Case& c : cases) EXPECT_EQ(Browser_GetRealPath(all, c.path), c.real) << c.path;

  ImageFolderTable table;
  table.entries[0] = Entry("C:\\first|c|First|vhd");
  table.entries[1] = images;
  table.entries[2] = all;
  table.count = 3;
  EXPECT_EQ(Browser_SearchDirList(table, 3, "disk"), &table.entries[0]);  // a bare name
  EXPECT_EQ(Browser_SearchDirList(table, 3, "disk.img"), &table.entries[1]);
  EXPECT_EQ(Browser_SearchDirList(table, 3, "All/C/x"), &table.entries[2]);
  EXPECT_EQ(Browser_SearchDirList(table, 1, "disk.img"), nullptr);
}

TEST(DirectoryRulesTest, ExtensionListsWithAnEmptyItem) {
  struct Case {
    const char* extensions;
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {",img", "disk", true},       {"img", "disk", false},     {"img,", "disk", true},
      {"*", "disk", true},          {"img,vhd", "A.VHD", true}, {"img", "dir.img\\disk", false},
      {"img", "x\\disk.img", true}, {"*", "a.any", true},       {"img", "a.img.bak", false},
  };
  for (const Case& c : cases) {
    ImageFolder folder;
    folder.extensions = c.extensions;
    EXPECT_EQ(Browser_DirCheckExtension(folder, c.name), c.accepted)
        << c.extensions << " " << c.name;
  }
}

TEST(DirectoryRulesTest, ListingsComeInPagesOfAHundred) {
  test_support::TemporaryFolder folder("duplane-listing");
  for (int i = 0; i < 250; ++i) std::ofstream(folder.Path("f" + std::to_string(i) + ".img")) << i;
  std::ofstream(folder.Path("skip.txt")) << "x";
  std::ofstream(folder.Path(".hidden.img")) << "x";
  ImageFolder entry = Entry("C:\\img|c|Images|img");
  const size_t expected[][2] = {{0, 100}, {100, 100}, {200, 50}, {250, 0}};
  for (const auto& e : expected) {
    std::vector<ListingEntry> entries;
    bool complete = false;
    ASSERT_TRUE(Browser_BrowseDir("C:\\img", folder.path(), entry, e[0], entries, &complete));
    EXPECT_EQ(entries.size(), e[1]) << e[0];
    EXPECT_EQ(complete, e[1] < 100) << e[0];
  }
  // Each extension item lists its files in turn.
  std::ofstream(folder.Path("a.vhd")) << "x";
  entry.extensions = "vhd,img";
  std::vector<ListingEntry> entries;
  bool complete = false;
  ASSERT_TRUE(Browser_BrowseDir("C:\\img", folder.path(), entry, 0, entries, &complete));
  EXPECT_EQ(entries.front().name, "a.vhd");
}

TEST(DriveTypeTest, NetworkShortRelativeAndMappedDrives) {
  EXPECT_EQ(Browser_GetDriveType("\\\\server\\share"), kDriveRemote);
  EXPECT_EQ(Browser_GetDriveType("C"), kDriveUnknown);
  EXPECT_EQ(Browser_GetDriveType("images\\x"), kDriveUnknown);
  test_support::TemporaryFolder folder("duplane-drive");
  ASSERT_EQ(os::VolumeTable::Map('T', folder.path()), os::kErrorSuccess);
  const uint32_t type = Browser_GetDriveType("T:\\");
  os::VolumeTable::Unmap('T');
  EXPECT_TRUE(type == kDriveFixed || type == kDriveSolidState || type == kDriveRemovable) << type;
  EXPECT_EQ(Browser_GetDriveType("T:\\"), kDriveUnknown);  // no longer mapped
  bool ssd = true;
  EXPECT_EQ(IsDriveSSD("T:", &ssd), os::kErrorPathNotFound);
  EXPECT_FALSE(ssd);
  EXPECT_EQ(IsDriveSSD(nullptr, &ssd), os::kErrorInvalidParameter);
}

}  // namespace
}  // namespace duplane
