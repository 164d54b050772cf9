// The folders journal storages name and the names of new journals in them.
#include "mirror_plugin/tracker/journal_names.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/os/windows_path.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

TEST(JournalNamesTest, TheFolderALocationNames) {
  struct Case {
    const char* location;
    JournalLocationKind kind;
    const char* folder;
  };
  // The images folder counts only for a bare name, and the name is not added to it. A file path
  // gives its folder with the trailing backslash kept, and a file name without a folder is
  // unusable.
  const Case cases[] = {
      {"\\\\.\\PhysicalDrive1", JournalLocationKind::kDevicePath, ""},
      {"\\\\?\\Volume{1}", JournalLocationKind::kDevicePath, ""},
      {"RAM", JournalLocationKind::kMemory, ""},
      {"iqn.2026-01.com.example:t1", JournalLocationKind::kIscsiTarget, ""},
      {"journals", JournalLocationKind::kBareName, "C:\\images"},
      {"C:\\journals", JournalLocationKind::kFolder, "C:\\journals"},
      {"C:\\journals\\d1.img", JournalLocationKind::kFilePath, "C:\\journals\\"},
      {"d1.img", JournalLocationKind::kUnusable, ""},
      {"", JournalLocationKind::kUnusable, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JournalLocationKindOf(c.location), c.kind) << c.location;
    EXPECT_EQ(JournalFolderOf(c.location, "C:\\images"), c.folder) << c.location;
  }
}

TEST(JournalNamesTest, ANewJournalsNameIsUniqueInItsFolder) {
  test_support::TemporaryFolder folder{"duplane-journal-names"};
  // Drive C is mapped to the temporary folder, so the C: paths below lead into it; the mapping is
  // undone at the end of the test.
  ASSERT_EQ(os::VolumeTable::Map('C', folder.path()), os::kErrorSuccess);
  const std::regex name(R"(C:\\j\\d1_CBT_Journal_[A-Za-z0-9]{6}\.lvcbt)");
  // Trailing separators of either kind, even two of them, come down to a single backslash in the
  // result.
  for (const char* given : {"C:\\j", "C:\\j\\", "C:\\j//"}) {
    std::string path;
    ASSERT_EQ(MakeJournalName(given, "d1", &path), 0u) << given;
    EXPECT_TRUE(std::regex_match(path, name)) << path;
  }
  std::string first;
  std::string second;
  ASSERT_EQ(MakeJournalName("C:\\j", "d1", &first), 0u);
  ASSERT_EQ(MakeJournalName("C:\\j", "d1", &second), 0u);
  EXPECT_NE(first, second);

  // Two dots are refused anywhere in the name, as are separators, a colon and an empty name; the
  // output string then stays as it was.
  for (const char* unsafe : {"", "..", "a..b", "x\\y", "x/y", "C:"}) {
    std::string path = "untouched";
    EXPECT_EQ(MakeJournalName("C:\\j", unsafe, &path), 87u) << unsafe;
    EXPECT_EQ(path, "untouched");
  }
  std::string path;
  // The folder has 3 + 240 characters, and the backslash and file name add 28: 271 in all, beyond
  // the 260 of MAX_PATH.
  EXPECT_EQ(MakeJournalName("C:\\" + std::string(240, 'f'), "d1", &path), 1627u);
  os::VolumeTable::Unmap('C');
}

}  // namespace
}  // namespace duplane
