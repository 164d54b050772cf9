#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/browser/browser_requests.h"
#include "mirror_plugin/browser/path_confinement.h"
#include "mirror_plugin/browser/path_resolution.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

namespace fs = std::filesystem;

ImageFolder Folder(const char* path, uint32_t rights, const char* alias, const char* extensions) {
  ImageFolder folder;
  folder.path = path;
  folder.rights = rights;
  folder.alias = alias;
  folder.extensions = extensions;
  folder.rights_text = RightsText(rights);
  return folder;
}

ImageFolderTable Table(std::initializer_list<ImageFolder> folders) {
  ImageFolderTable table;
  for (const ImageFolder& f : folders) table.entries[table.count++] = f;
  return table;
}

TEST(ParsePathTest, PathsResolveAgainstTheFirstMatchingFolderAndNeverLeaveIt) {
  const ImageFolderTable table = Table({Folder("C:\\images", 0x1F, "images", "img"),
                                        Folder("D:\\more\\", 0x1F, "im", "*"),
                                        Folder("*", 0x08, "all", "*")});
  struct Case {
    const char* request;
    const char* alias;  // null: refused
    const char* below;
    const char* full;
  };
  const Case cases[] = {
      {"images\\a.img", "images", "a.img", "C:\\images\\a.img"},
      {"images/sub/a.img", "images", "sub\\a.img", "C:\\images\\sub\\a.img"},
      {"IMAGES\\a.img", "images", "a.img", "C:\\images\\a.img"},
      {"images", "images", "", "C:\\images"},
      {"im\\x", "im", "x", "D:\\more\\x"},
      {"disk", "images", "disk", "C:\\images\\disk"},  // no separator: the first folder
      {"all\\E:\\data", "all", "E:\\data", "E:\\data"},
      {"all", "all", "", "*"},  // the drives themselves
      {"all/C/images/a.img", "all", "C\\images\\a.img", "C:\\images\\a.img"},
      {"all/C/", "all", "C\\", "C:\\"},
      {"all/C", "all", "C", "C:\\"},
      {"images\\.\\sub//a.img", "images", "sub\\a.img", "C:\\images\\sub\\a.img"},
      {"C:\\images\\sub\\a.img", "images", "C:\\images\\sub\\a.img", "C:\\images\\sub\\a.img"},
      // The directory itself, as configured or with or without its final separator.
      {"C:\\images", "images", "C:\\images", "C:\\images"},
      {"c:\\IMAGES\\", "images", "c:\\IMAGES\\", "c:\\IMAGES\\"},
      {"D:\\more\\", "im", "D:\\more\\", "D:\\more\\"},
      {"D:\\more\\x.img", "im", "D:\\more\\x.img", "D:\\more\\x.img"},
      // A name with an extension goes to the first folder that serves it.
      {"x.img", "images", "x.img", "C:\\images\\x.img"},
      {"nowhere\\a.img", nullptr, "", ""},  // a folder that no alias names
      {"images\\..\\secret", nullptr, "", ""},
      {"images\\sub\\..", nullptr, "", ""},
      {"all\\relative", nullptr, "", ""},
      {"nowhere\\a.txt", nullptr, "", ""},
      {"images\\sub\\..\\..\\..\\x.img", nullptr, "", ""},
      // Not the directory of images, but a drive path: the folder of all drives takes it.
      {"C:\\imagesX\\a.img", "all", "C:\\imagesX\\a.img", "C:\\imagesX\\a.img"},
      {"all\\C:\\a:b", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    ResolvedPath resolved;
    const ImageFolder* folder = Browser_ParsePath(c.request, table, &resolved);
    if (c.alias == nullptr) {
      EXPECT_EQ(folder, nullptr) << c.request;
      continue;
    }
    ASSERT_NE(folder, nullptr) << c.request;
    EXPECT_EQ(folder->alias, c.alias) << c.request;
    EXPECT_EQ(resolved.below, c.below) << c.request;
    EXPECT_EQ(resolved.full, c.full) << c.request;
  }
  // A full path longer than a path buffer is refused, not cut.
  EXPECT_EQ(Browser_ParsePath("images\\" + std::string(260, 'a') + ".img", table, nullptr), nullptr);
}

TEST(CheckExtensionTest, TheFolderListDecides) {
  struct Case {
    const char* list;
    const char* path;
    bool passes;
  };
  const Case cases[] = {
      {"img,vhd", "C:\\a\\disk.IMG", true}, {"img,vhd", "C:\\a\\disk.txt", false},
      {"img,vhd", "C:\\a.b\\disk", false},  {"img,", "C:\\a\\disk", true},
      {",img", "C:\\a\\disk", true},        {"*", "C:\\a\\disk", true},
      {"*", "C:\\a\\x.any", true},          {"img", "C:\\a\\x.img.bak", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Browser_DirCheckExtension(Folder("C:\\a", 0, "a", c.list), c.path), c.passes)
        << c.list << " " << c.path;
  }
}

class BrowserRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duplane-browser-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "C" / "images" / "sub");
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "C" / "images" / "a.img") << "data";
    std::ofstream(root_ / "C" / "images" / "notes.txt") << "text";
    std::ofstream(root_ / "outside" / "victim.img") << "keep";
    fs::create_directory_symlink(root_ / "outside", root_ / "C" / "images" / "link");
    ASSERT_EQ(os::VolumeTable::Map('C', (root_ / "C").string()), os::kErrorSuccess);
    table_ = Table({Folder("C:\\images", 0x1F, "images", "img"),
                    Folder("C:\\images", 0x08, "readonly", "img")});
  }
  void TearDown() override {
    os::VolumeTable::Unmap('C');
    fs::remove_all(root_);
  }

  fs::path root_;
  ImageFolderTable table_;
};

TEST_F(BrowserRequestTest, DeleteStaysInsideTheFolderAndSparesOpenImages) {
  const auto never_open = [](const std::string&) { return false; };
  EXPECT_EQ(Control_Delete(table_, "readonly\\a.img", never_open), kBrowseNoRights);
  EXPECT_EQ(Control_Delete(table_, "images", never_open), kBrowseFailed);  // the folder's root
  EXPECT_EQ(Control_Delete(table_, "images\\link\\victim.img", never_open), kBrowseFailed);
  EXPECT_TRUE(fs::exists(root_ / "outside" / "victim.img"));
  // A link itself goes, never what it leads to.
  EXPECT_EQ(Control_Delete(table_, "images\\link", never_open), kBrowseOk);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "C" / "images" / "link")));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "victim.img"));

  std::string asked;
  const auto all_open = [&](const std::string& host) {
    asked = host;
    return true;
  };
  EXPECT_EQ(Control_Delete(table_, "images\\a.img", all_open), kBrowseOwnedByDevice);
  EXPECT_TRUE(fs::exists(root_ / "C" / "images" / "a.img"));
  EXPECT_EQ(fs::path(asked).filename(), "a.img");
  EXPECT_EQ(Control_Delete(table_, "images\\a.img", never_open), kBrowseOk);
  EXPECT_FALSE(fs::exists(root_ / "C" / "images" / "a.img"));
  EXPECT_EQ(Control_Delete(table_, "images\\sub", never_open), kBrowseOk);
  EXPECT_FALSE(fs::exists(root_ / "C" / "images" / "sub"));
}

TEST_F(BrowserRequestTest, CreateDirAndCheckExistsFollowTheRights) {
  EXPECT_EQ(Control_CreateDir(table_, "readonly\\new"), kBrowseNoRights);
  EXPECT_EQ(Control_CreateDir(table_, "images\\new"), kBrowseOk);
  EXPECT_TRUE(fs::is_directory(root_ / "C" / "images" / "new"));
  EXPECT_EQ(Control_CreateDir(table_, "images\\new"), kBrowseFailed);

  std::string extensions;
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\a.img", &extensions), kBrowseOk);
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\b.img", &extensions), kBrowseNoFile);
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\none\\b.img", &extensions), kBrowseNoPath);
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\notes.txt", &extensions), kBrowseBadExtension);
  EXPECT_EQ(extensions, "img");
  EXPECT_EQ(Control_CheckFileExists(table_, "elsewhere\\a.img", &extensions), kBrowseNoPath);
  // A folder that is there exists: it once answered "insufficient rights", so a check that a
  // folder must exist never passed.
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\new", &extensions), kBrowseOk);
  EXPECT_EQ(Control_CheckFileExists(table_, "C:\\images\\new\\", &extensions), kBrowseOk);
}

// Only the file name's extension is checked: a dot in a folder above it once made every name
// without an extension there "invalid extension".
TEST_F(BrowserRequestTest, CheckExistsInADottedFolderLooksAtTheFileNameOnly) {
  fs::create_directories(root_ / "C" / "images" / "my.folder");
  std::ofstream(root_ / "C" / "images" / "my.folder" / "Storage1") << "data";
  std::ofstream(root_ / "C" / "images" / "my.folder" / "b.img") << "data";
  struct Case {
    const char* path;
    uint32_t result;
  };
  const Case cases[] = {
      {"images\\my.folder\\Storage1", kBrowseOk},
      {"images\\my.folder\\Storage2", kBrowseNoFile},
      {"images\\my.folder\\b.img", kBrowseOk},
      {"images\\my.folder\\b.txt", kBrowseBadExtension},
      {"C:\\images\\my.folder\\Storage1", kBrowseOk},
  };
  for (const Case& c : cases) {
    std::string extensions;
    EXPECT_EQ(Control_CheckFileExists(table_, c.path, &extensions), c.result) << c.path;
  }
}

// A FIFO in an image folder is a name like any other: the check once waited in its open for a
// writer that never came, holding the control connection and the service's stop for good.
TEST_F(BrowserRequestTest, CheckExistsOfAFifoAnswersAtOnce) {
  const fs::path fifo = root_ / "C" / "images" / "pipe.img";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string extensions;
  auto answer = std::async(std::launch::async,
                           [&] { return Control_CheckFileExists(table_, "images\\pipe.img", &extensions); });
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Sets the stuck open free, so that the failure ends.
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "CheckExists of a FIFO waits for a writer";
  }
  EXPECT_EQ(answer.get(), kBrowseOk);
}

// A folder is deleted with what it holds also when its name has a dot, which once made it a
// file to delete and the delete failed; a file without a dot still goes as a file.
TEST_F(BrowserRequestTest, DeleteTellsFoldersFromFilesByWhatIsOnDisk) {
  const fs::path images = root_ / "C" / "images";
  fs::create_directories(images / "my.folder" / "inner");
  std::ofstream(images / "my.folder" / "inner" / "b.img") << "data";
  std::ofstream(images / "Storage1") << "data";
  const auto never_open = [](const std::string&) { return false; };
  for (const char* path : {"images\\my.folder", "images\\Storage1"}) {
    EXPECT_EQ(Control_Delete(table_, path, never_open), kBrowseOk) << path;
  }
  EXPECT_FALSE(fs::exists(images / "my.folder"));
  EXPECT_FALSE(fs::exists(images / "Storage1"));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "victim.img"));
}

// A folder of a request's path replaced by a link to elsewhere between the check of the path
// and the act: a new folder and a delete once followed the link, made folders outside the image
// folder and deleted them there.
TEST_F(BrowserRequestTest, AFolderSwappedForALinkMidRequestLeadsNothingOutside) {
  const fs::path images = root_ / "C" / "images";
  const fs::path elsewhere = root_ / "elsewhere";
  constexpr int kRounds = 3000;
  fs::create_directories(images / "race");
  for (int i = 0; i < kRounds; ++i) fs::create_directories(elsewhere / ("victim" + std::to_string(i)));
  fs::create_directory_symlink(elsewhere, images / "race_link");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string race = (images / "race").string();
    const std::string link = (images / "race_link").string();
    while (!stop) ASSERT_EQ(renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
  });
  const auto never_open = [](const std::string&) { return false; };
  for (int i = 0; i < kRounds; ++i) {
    const std::string number = std::to_string(i);
    Control_CreateDir(table_, "images\\race\\made" + number);
    Control_Delete(table_, "images\\race\\victim" + number, never_open);
  }
  stop = true;
  swapper.join();
  size_t made = 0;
  size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(elsewhere)) {
    ++(entry.path().filename().string().rfind("victim", 0) == 0 ? kept : made);
  }
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(kept, size_t{kRounds});
}

// The reading requests go through the folder held open too: one swapped for a link to another
// folder between the check and the read listed that folder and told what was in it.
TEST_F(BrowserRequestTest, AFolderSwappedForALinkWhileItIsReadShowsNothingOutside) {
  const fs::path images = root_ / "C" / "images";
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(images / "race");
  fs::create_directories(elsewhere);
  std::ofstream(images / "race" / "inside.img") << "in";
  std::ofstream(elsewhere / "secret.img") << "out";
  fs::create_directory_symlink(elsewhere, images / "race_link");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string race = (images / "race").string();
    const std::string link = (images / "race_link").string();
    while (!stop) ASSERT_EQ(renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
  });
  size_t listed = 0, shown = 0, found = 0;
  std::vector<uint8_t> buffer(8192);
  for (int i = 0; i < 3000; ++i) {
    uint32_t length = static_cast<uint32_t>(buffer.size());
    if (Control_ListDir(table_, "images\\race", buffer.data(), &length) == kBrowseOk) {
      ++listed;
      const auto pairs = ssc::ReadAnswer(buffer.data(), length);
      if (pairs) {
        for (const auto& pair : *pairs) shown += pair.second.rfind("secret.img\r", 0) == 0;
      }
    }
    std::string extensions;
    found += Control_CheckFileExists(table_, "images\\race\\secret.img", &extensions) == kBrowseOk;
  }
  stop = true;
  swapper.join();
  EXPECT_GT(listed, 0u);
  EXPECT_EQ(shown, 0u);
  EXPECT_EQ(found, 0u);
}

// A request path that fits the path capacity but whose real path ("images\\" becoming
// "C:\\images\\") does not: its real path was cut to the capacity and named another entry, so
// that a delete of a missing name deleted a folder whose name begins the same, and a new folder
// got the shorter name. Such a path is refused; one whose real path just fits is served.
TEST_F(BrowserRequestTest, APathWhoseRealFormIsTooLongIsRefusedNotCut) {
  const fs::path images = root_ / "C" / "images";
  const std::string fits(kPathCapacity - std::string("C:\\images\\").size(), 'v');
  fs::create_directories(images / fits / "kept");
  const auto never_open = [](const std::string&) { return false; };
  const std::string longer = "images\\" + fits + "xyz";
  ASSERT_LE(longer.size(), kPathCapacity);
  EXPECT_EQ(Control_Delete(table_, longer, never_open), kBrowseFailed);
  EXPECT_EQ(Control_CreateDir(table_, "images\\" + fits + "abc"), kBrowseFailed);
  std::string extensions;
  EXPECT_EQ(Control_CheckFileExists(table_, longer, &extensions), kBrowseNoPath);
  EXPECT_TRUE(fs::is_directory(images / fits / "kept"));
  EXPECT_EQ(std::distance(fs::directory_iterator(images), fs::directory_iterator()), 5);

  EXPECT_EQ(Control_Delete(table_, "images\\" + fits, never_open), kBrowseOk);
  EXPECT_EQ(Control_CreateDir(table_, "images\\" + fits), kBrowseOk);
  EXPECT_TRUE(fs::is_directory(images / fits));
  EXPECT_FALSE(fs::exists(images / fits / "kept"));
}

// The figures of the volume under a path inside the folders, as the file system gives them; a
// path outside them, or the drives themselves, has none.
TEST_F(BrowserRequestTest, DiskFiguresComeFromTheVolumeOfTheFolder) {
  const fs::space_info space = fs::space(root_ / "C" / "images");
  uint64_t size = 0;
  uint64_t free_bytes = 0;
  EXPECT_EQ(Control_GetDiskSpace(table_, "C:\\images\\sub", DiskFigure::kSize, &size), kBrowseOk);
  EXPECT_EQ(Control_GetDiskSpace(table_, "images\\new\\b.img", DiskFigure::kFreeSpace, &free_bytes), kBrowseOk);
  EXPECT_EQ(size, space.capacity);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_LE(free_bytes, space.capacity);
  ImageFolderTable with_drives = table_;
  with_drives.entries[with_drives.count++] = Folder("*", 0x08, "all", "*");
  struct Case {
    const ImageFolderTable& table;
    const char* path;
  };
  for (const Case& c : {Case{table_, "C:\\elsewhere"}, Case{table_, "images\\..\\.."}, Case{table_, "images\\link"},
                        Case{with_drives, "all"}}) {
    uint64_t bytes = 7;
    EXPECT_EQ(Control_GetDiskSpace(c.table, c.path, DiskFigure::kSize, &bytes), kBrowseNoPath) << c.path;
    EXPECT_EQ(bytes, 7u);
  }
}

// A link inside an image folder never takes a request outside it: a listing, a new folder and
// an existence check through it are refused as for a path in no folder, while a link that stays
// inside is followed.
TEST_F(BrowserRequestTest, LinksLeadingOutOfTheFolderAreRefusedBeforeAnyUse) {
  const fs::path images = root_ / "C" / "images";
  fs::create_symlink(root_ / "outside" / "victim.img", images / "escape.img");
  fs::create_symlink(images / "a.img", images / "alias.img");
  std::vector<uint8_t> buffer(8192);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(Control_ListDir(table_, "images\\link", buffer.data(), &length), kBrowseFailed);
  EXPECT_EQ(Control_CreateDir(table_, "images\\link\\made"), kBrowseFailed);
  EXPECT_FALSE(fs::exists(root_ / "outside" / "made"));
  std::string extensions;
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\link\\victim.img", &extensions), kBrowseNoPath);
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\escape.img", &extensions), kBrowseNoPath);
  EXPECT_EQ(Control_CheckFileExists(table_, "images\\alias.img", &extensions), kBrowseOk);

  // What a request names is its real location: the links of its folders resolved, a name that
  // does not exist yet kept as it is.
  ConfinedPath resolved;
  ASSERT_NE(Browser_ResolvePath("images\\sub\\new\\x.img", table_, &resolved), nullptr);
  EXPECT_EQ(resolved.host, fs::canonical(images / "sub").string() + "/new/x.img");
  EXPECT_EQ(resolved.root, fs::canonical(images).string());
  EXPECT_EQ(Browser_ResolvePath("images\\link", table_, &resolved), nullptr);
  EXPECT_NE(Browser_ResolvePath("images\\link", table_, &resolved, NamedLink::kItself), nullptr);
}

// The folder named by its directory lists as named by its alias, whether or not the path ends
// with a separator: without one, "C:\images" was refused while "C:\images\" and every
// sub-folder without one were listed.
TEST_F(BrowserRequestTest, AFolderNamedByItsDirectoryListsAsByItsAlias) {
  const auto listing = [&](const std::string& path) {
    std::vector<uint8_t> buffer(8192);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    EXPECT_EQ(Control_ListDir(table_, path, buffer.data(), &length), kBrowseOk) << path;
    return ssc::ReadAnswer(buffer.data(), length);
  };
  const auto by_alias = listing("images");
  ASSERT_TRUE(by_alias);
  ASSERT_EQ(by_alias->size(), 4u);
  for (const char* path : {"C:\\images", "C:\\images\\"}) {
    EXPECT_EQ(listing(path), by_alias) << path;
  }
  // Still only the folder's own directory, and nothing in it goes with the folder itself.
  std::vector<uint8_t> buffer(8192);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(Control_ListDir(table_, "C:\\imagesX", buffer.data(), &length), kBrowseFailed);
  EXPECT_EQ(Control_Delete(table_, "C:\\images", [](const std::string&) { return false; }),
            kBrowseFailed);
  EXPECT_TRUE(fs::is_directory(root_ / "C" / "images"));
}

TEST_F(BrowserRequestTest, ListingsAnswerTheirPairsOrTheLengthTheyNeed) {
  std::vector<uint8_t> buffer(8192);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(Control_ListDir(table_, "images", buffer.data(), &length), kBrowseOk);
  auto pairs = ssc::ReadAnswer(buffer.data(), length);
  ASSERT_TRUE(pairs);
  // Files the folder serves, then its sub-folders (links to folders among them).
  ASSERT_EQ(pairs->size(), 4u);
  EXPECT_EQ((*pairs)[0], (std::pair<std::string, std::string>{"ListDir", ""}));
  EXPECT_EQ((*pairs)[1].first, "File");
  EXPECT_EQ((*pairs)[1].second.substr((*pairs)[1].second.size() - 6), "\r0\r0\r4");
  EXPECT_EQ((*pairs)[2].first, "Dir");
  EXPECT_EQ((*pairs)[2].second.rfind("link\r", 0), 0u);
  EXPECT_EQ((*pairs)[3].second.rfind("sub\r", 0), 0u);

  length = 3 * kListDirEntryBytes;  // not more than 3 x 592 + 4
  EXPECT_EQ(Control_ListDir(table_, "images", buffer.data(), &length), kBrowseBufferTooShort);
  EXPECT_EQ(length, 3 * kListDirEntryBytes + 8);
  EXPECT_EQ(Control_ListDir(table_, "nowhere\\x", buffer.data(), &length), kBrowseFailed);

  // Too short for the folders' texts: the needed length comes back, and is enough.
  length = 100;
  EXPECT_EQ(Control_ListDirs(table_, buffer.data(), &length), kBrowseBufferTooShort);
  EXPECT_GT(length, 100u);
  const uint32_t needed = length;
  EXPECT_EQ(Control_ListDirs(table_, buffer.data(), &length), kBrowseOk);
  EXPECT_EQ(length, needed);
  ImageFolderTable three = Table({Folder("C:\\images", 0x1F, "images", "img"),
                                  Folder("*", 0x10, "all", "*"),
                                  Folder("C:\\images", 0x02, "third", "vhd")});
  length = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(Control_ListDirs(three, buffer.data(), &length), kBrowseOk);
  pairs = ssc::ReadAnswer(buffer.data(), length);
  ASSERT_TRUE(pairs);
  ASSERT_EQ(pairs->size(), 4u);
  EXPECT_EQ((*pairs)[0].second, "Total 3");
  EXPECT_EQ((*pairs)[2].second,
            "all\rCreate Images : 0,Delete Images : 0,View Subfolders : 0,Create Folders : "
            "0\r*\r0 0\r0 0 0 0 1\rAll\r");
  EXPECT_EQ((*pairs)[3].second.rfind("third\r", 0), 0u);
}

// A link to a file is listed as the link, its own size and time: its target's told the size
// and age of a file outside the image folder.
TEST_F(BrowserRequestTest, ALinkToAFileIsListedAsItselfNotAsItsTarget) {
  const fs::path images = root_ / "C" / "images";
  const fs::path victim = root_ / "outside" / "victim.img";
  std::ofstream(victim, std::ios::trunc) << std::string(5000, 'x');
  fs::last_write_time(victim, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
  fs::create_symlink(victim, images / "escape.img");
  std::vector<uint8_t> buffer(8192);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(Control_ListDir(table_, "images", buffer.data(), &length), kBrowseOk);
  const auto pairs = ssc::ReadAnswer(buffer.data(), length);
  ASSERT_TRUE(pairs);
  const auto listed = std::find_if(pairs->begin(), pairs->end(), [](const auto& pair) {
    return pair.first == "File" && pair.second.rfind("escape.img\r", 0) == 0;
  });
  ASSERT_NE(listed, pairs->end());
  const std::string size = std::to_string(victim.string().size());  // the link's own bytes
  EXPECT_EQ(listed->second.substr(listed->second.size() - size.size() - 1), "\r" + size) << listed->second;
  const int year = 1900 + [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year;
  }();
  EXPECT_NE(listed->second.find("/" + std::to_string(year) + " "), std::string::npos) << listed->second;
}

// Names on the host need not be UTF-8, while the answer's texts must be: a folder named
// "bad\xFF" beside an image made the console's reply unreadable as a whole, so the folder
// listed as empty. Each ill-formed part of a name is listed as U+FFFD, as a wide name that
// does not convert is.
TEST_F(BrowserRequestTest, NamesThatAreNotUtf8AreListedWithReplacementCharacters) {
  const fs::path odd = root_ / "C" / "images" / "odd";
  fs::create_directories(odd / "bad\xFF");
  std::ofstream(odd / "x\xC3.img") << "data";
  std::ofstream(odd / "good.img") << "data";
  // A line break in a name would end the entry's line early.
  std::ofstream(odd / "cr\rlf\n.img") << "data";
  std::vector<uint8_t> buffer(8192);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(Control_ListDir(table_, "images\\odd", buffer.data(), &length), kBrowseOk);
  const auto pairs = ssc::ReadAnswer(buffer.data(), length);
  ASSERT_TRUE(pairs);
  std::vector<std::string> names;
  for (const auto& [kind, value] : *pairs) {
    if (kind != "ListDir") names.push_back(kind + " " + value.substr(0, value.find('\r')));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Dir bad\xEF\xBF\xBD", "File cr\xEF\xBF\xBDlf\xEF\xBF\xBD.img",
                                              "File good.img", "File x\xEF\xBF\xBD.img"}));
}

// A listing of many pages reads its folder once: read again for every page of a hundred, a
// folder of 20000 files took a minute to list through the service, and a file added or removed
// between two readings moved the later pages.
TEST_F(BrowserRequestTest, AListingOfManyPagesReadsItsFolderOnce) {
  const fs::path big = root_ / "C" / "images" / "big";
  fs::create_directory(big);
  for (int i = 0; i < 250; ++i) std::ofstream(big / ("f" + std::to_string(i) + ".img")) << i;
  // Each reading opens and closes the folder; the closes keep the kernel from folding the opens.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, big.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  std::vector<uint8_t> buffer(300 * kListDirEntryBytes);
  uint32_t length = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(Control_ListDir(table_, "images\\big", buffer.data(), &length), kBrowseOk);
  const auto pairs = ssc::ReadAnswer(buffer.data(), length);
  ASSERT_TRUE(pairs);
  EXPECT_EQ(pairs->size(), 251u);
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & IN_OPEN) != 0 && event->len == 0) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  EXPECT_EQ(opens, 1);
}

// The default folder is the first one a client can create images in, named as the client names
// it: folders without the create-images right, the folder of all drives, folders that are not
// there (missing, a file, on a drive the node does not have, too long for a request to name)
// are passed over.
TEST_F(BrowserRequestTest, TheDefaultFolderIsTheFirstThatTakesImages) {
  // With "C:\" in front, one character more than a request path may hold.
  const std::string first(130, 'x');
  const std::string second(kPathCapacity - 133, 'y');
  const std::string unnameable = first + "\\" + second;
  fs::create_directories(root_ / "C" / first / second);
  struct Case {
    const char* name;
    ImageFolderTable table;
    const char* suggested;  // null: none
  };
  const Case cases[] = {
      {"the first", table_, "C:\\images"},
      {"read-only first",
       Table({Folder("C:\\images\\sub", 0x08, "ro", "img"), Folder("C:\\images", 0x1F, "im", "img")}),
       "C:\\images"},
      {"all drives first",
       Table({Folder("*", 0x1F, "all", "*"), Folder("C:\\images\\sub\\", 0x01, "sub", "img")}),
       "C:\\images\\sub"},
      {"not there",
       Table({Folder("C:\\gone", 0x1F, "gone", "img"), Folder("C:\\images\\a.img", 0x1F, "file", "img"),
              Folder("Q:\\images", 0x1F, "q", "img"), Folder("C:\\", 0x1F, "drive", "img")}),
       "C:\\"},
      {"too long",
       Table({Folder(("C:\\" + unnameable).c_str(), 0x1F, "long", "img"),
              Folder("C:\\images", 0x1F, "images", "img")}),
       "C:\\images"},
      {"none", Table({Folder("C:\\images", 0x1E, "images", "img"), Folder("*", 0x1F, "all", "*")}),
       nullptr},
      {"empty", Table({}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "unchanged";
    EXPECT_EQ(Control_DetectDefaultFolder(c.table, &path), c.suggested ? kBrowseOk : kBrowseNoPath);
    EXPECT_EQ(path, c.suggested ? c.suggested : "unchanged");
  }
}

}  // namespace
}  // namespace duplane
