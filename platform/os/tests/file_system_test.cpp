#include "platform/os/file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/tests/file_text.h"
#include "platform/os/tests/probe_process.h"
#include "platform/os/tests/temp_folder.h"

namespace os {
namespace {

using os::testing::ProbeProcess;
using os::testing::ReadText;
using os::testing::TempFolder;

std::vector<std::string> Names(const std::string& folder, const std::string& pattern) {
  std::vector<DirectoryEntry> entries;
  ListFolder(folder, pattern, &entries);
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST(Wildcards, MatchAsWindowsDoesWithoutRegardToCase) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"Language_en.xml", "Language_*.xml", true},
      {"language_DE.XML", "Language_*.xml", true},
      {"Language_.xml", "Language_*.xml", true},
      {"Language_en.xml.bak", "Language_*.xml", false},
      {"Languages.xml", "Language_*.xml", false},
      {"a.xml", "*.xml", true},
      {".xml", "*.xml", true},
      {"a.xmlx", "*.xml", false},
      {"a.b.xml", "*.xml", true},
      {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false},
      {".txt", "?.txt", false},
      {"\xC3\xA9.txt", "?.txt", true},  // '?' is one character, not one byte
      {"noext", "*.*", true},
      {"anything", "*", true},
      {"", "*", true},
      {"abc", "a*b*c", true},
      {"abxc", "a*b*c", true},
      {"acb", "a*b*c", false},
      {"aaa", "*a", true},
      {"file.img", "FILE.IMG", true},
      {"file.img", "file.im", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " vs " << c.pattern;
  }
}

class FolderListing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Language_en.xml", "Language_de.xml", "b.xml", "a.txt", ".hidden"}) {
      ASSERT_EQ(ReplaceFileContent(folder_ / name, "12345"), 0u);
    }
    ASSERT_EQ(MakeFolder(folder_ / "Localizations"), 0u);
  }
  TempFolder folder_;
};

TEST_F(FolderListing, GivesMatchingEntriesSortedWithAttributes) {
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.xml", {"b.xml", "Language_de.xml", "Language_en.xml"}},
      {"Language_*.xml", {"Language_de.xml", "Language_en.xml"}},
      {"LANGUAGE_EN.XML", {"Language_en.xml"}},
      {"?.txt", {"a.txt"}},
      {"*", {".hidden", "a.txt", "b.xml", "Language_de.xml", "Language_en.xml", "Localizations"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(folder_.path(), c.pattern), c.names) << c.pattern;

  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListFolder(folder_.path(), "*", &entries), 0u);
  for (const DirectoryEntry& entry : entries) {
    EXPECT_EQ(entry.info.directory, entry.name == "Localizations") << entry.name;
    EXPECT_EQ(entry.info.hidden, entry.name == ".hidden") << entry.name;
    EXPECT_EQ(entry.info.size, entry.info.directory ? 0u : 5u) << entry.name;
  }
}

TEST_F(FolderListing, ReportsMissingMatchesAndFolders) {
  std::vector<DirectoryEntry> entries;
  EXPECT_EQ(ListFolder(folder_.path(), "*.cfg", &entries), kErrorFileNotFound);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(ListFolder(folder_ / "Localizations", "*", &entries), kErrorFileNotFound);
  EXPECT_EQ(ListFolder(folder_ / "absent", "*", &entries), kErrorPathNotFound);
  EXPECT_EQ(ListFolder(folder_ / "a.txt", "*", &entries), kErrorDirectory);
}

// A link describes its target, and only the entry's own kind tells a plain file from a link.
TEST(FolderListingKinds, TellPlainFilesFromLinksFoldersAndPipes) {
  TempFolder folder;
  TempFolder elsewhere;
  ASSERT_EQ(ReplaceFileContent(folder / "plain", "x"), 0u);
  ASSERT_EQ(ReplaceFileContent(elsewhere / "target", "y"), 0u);
  ASSERT_EQ(symlink((elsewhere / "target").c_str(), (folder / "link").c_str()), 0);
  ASSERT_EQ(symlink((folder / "missing").c_str(), (folder / "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(MakeFolder(folder / "sub"), 0u);
  std::vector<DirectoryEntry> entries;
  ASSERT_EQ(ListFolder(folder.path(), "*", &entries), 0u);
  ASSERT_EQ(entries.size(), 5u);
  for (const DirectoryEntry& entry : entries) {
    EXPECT_EQ(entry.regular_file, entry.name == "plain") << entry.name;
  }
}

TEST(AtomicReplace, ReplacesContentAndKeepsPermissions) {
  TempFolder folder;
  const std::string target = folder / "secret.key";
  ASSERT_EQ(ReplaceFileContent(target, "first"), 0u);
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(ReplaceFileContent(target, "second"), 0u);
  EXPECT_EQ(ReadText(target), "second");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Names(folder.path(), "*"), std::vector<std::string>{"secret.key"});
  EXPECT_EQ(ReplaceFileContent(folder / "absent/x.cfg", "x"), kErrorPathNotFound);
}

// The owner-only form never lets anyone else read a byte: its temporary file is 0600 before the
// first write, and the target is 0600 after the rename, even where the old target was open.
TEST(AtomicReplace, OwnerOnlyReplacementIsPrivateThroughout) {
  TempFolder folder;
  const std::string target = folder / "users";
  const auto mode = [](const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  };
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "replacing an open file" : "a new file");
    if (existed) {
      ASSERT_EQ(ReplaceFileContent(target, "old"), 0u);
      ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    }
    ReplacementFile replacement;
    ASSERT_EQ(replacement.Begin(target, ReplacementAccess::kOwnerOnly), 0u);
    EXPECT_EQ(mode(replacement.temporary_path()), 0600u);
    ASSERT_EQ(replacement.Write(std::string_view("secret")), 0u);
    ASSERT_EQ(replacement.Flush(), 0u);
    EXPECT_EQ(mode(replacement.temporary_path()), 0600u);
    ASSERT_EQ(replacement.Commit(), 0u);
    EXPECT_EQ(mode(target), 0600u);
    EXPECT_EQ(ReadText(target), "secret");
    ASSERT_EQ(RemoveFile(target), 0u);
  }
  // The plain form still follows the target it replaces.
  ASSERT_EQ(ReplaceFileContent(target, "old"), 0u);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(ReplaceFileContent(target, "new"), 0u);
  EXPECT_EQ(mode(target), 0640u);
}

TEST(AtomicReplace, DiscardedReplacementLeavesNothingBehind) {
  TempFolder folder;
  const std::string target = folder / "LumivaneConsole.cfg";
  ASSERT_EQ(ReplaceFileContent(target, "old"), 0u);
  {
    ReplacementFile replacement;
    ASSERT_EQ(replacement.Begin(target), 0u);
    ASSERT_EQ(replacement.Write(std::string_view("half")), 0u);
  }
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_EQ(Names(folder.path(), "*"), std::vector<std::string>{"LumivaneConsole.cfg"});
}

TEST(AtomicReplace, CrashBetweenWriteAndRenameLeavesTheOldFile) {
  TempFolder folder;
  const std::string target = folder / "LumivaneConsole.cfg";
  ASSERT_EQ(ReplaceFileContent(target, "<old complete document/>"), 0u);
  ProbeProcess writer({"replace-and-hang", target, "<new"});
  const std::string report = writer.ReadLine();
  ASSERT_EQ(report.rfind("written ", 0), 0u) << report;
  const std::string temporary = report.substr(8);
  writer.Kill();
  writer.Wait();

  EXPECT_EQ(ReadText(target), "<old complete document/>");
  // The partial file is hidden and matches none of the patterns that find the real one.
  EXPECT_EQ(ReadText(temporary), "<new");
  EXPECT_EQ(Names(folder.path(), "*.cfg"), std::vector<std::string>{"LumivaneConsole.cfg"});
  EXPECT_EQ(Names(folder.path(), "LumivaneConsole.*"),
            std::vector<std::string>{"LumivaneConsole.cfg"});
  FileInfo info;
  ASSERT_EQ(QueryFileInfo(temporary, &info), 0u);
  EXPECT_TRUE(info.hidden);
  // A later replacement still works, and deletes what the killed one left behind, but not the
  // temporary file of one under way in a process that runs.
  ReplacementFile live;
  ASSERT_EQ(live.Begin(target), 0u);
  ASSERT_EQ(live.Write(std::string_view("<live complete document/>")), 0u);
  ASSERT_EQ(ReplaceFileContent(target, "<new complete document/>"), 0u);
  EXPECT_EQ(ReadText(target), "<new complete document/>");
  EXPECT_EQ(QueryFileInfo(temporary, &info), kErrorFileNotFound);
  ASSERT_EQ(live.Commit(), 0u);
  EXPECT_EQ(ReadText(target), "<live complete document/>");
  EXPECT_EQ(Names(folder.path(), "*"), std::vector<std::string>{"LumivaneConsole.cfg"});
}

TEST(AtomicReplace, TargetOpenWithoutDeleteSharingIsNotReplaced) {
  TempFolder folder;
  const std::string target = folder / "held.cfg";
  ASSERT_EQ(ReplaceFileContent(target, "old"), 0u);
  {
    File holder;
    ASSERT_EQ(holder.Open(target, kAccessRead, kShareReadWrite, FileDisposition::kOpenExisting),
              0u);
    EXPECT_EQ(ReplaceFileContent(target, "new"), kErrorSharingViolation);
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(Names(folder.path(), "*"), std::vector<std::string>{"held.cfg"});
  }
  File sharing;
  ASSERT_EQ(sharing.Open(target, kAccessRead, kShareAll, FileDisposition::kOpenExisting), 0u);
  EXPECT_EQ(ReplaceFileContent(target, "new"), 0u);
  EXPECT_EQ(ReadText(target), "new");
}

TEST(MoveAndDelete, FollowWindowsRules) {
  TempFolder folder;
  ASSERT_EQ(ReplaceFileContent(folder / "a", "A"), 0u);
  ASSERT_EQ(ReplaceFileContent(folder / "b", "B"), 0u);
  EXPECT_EQ(MovePath(folder / "a", folder / "b", kMoveFlagsNone), kErrorAlreadyExists);
  EXPECT_EQ(ReadText(folder / "b"), "B");
  EXPECT_EQ(MovePath(folder / "a", folder / "b", kMoveReplaceExisting | kMoveWriteThrough), 0u);
  EXPECT_EQ(ReadText(folder / "b"), "A");
  EXPECT_EQ(ReadText(folder / "a"), "<none>");
  EXPECT_EQ(MovePath(folder / "a", folder / "c", kMoveFlagsNone), kErrorFileNotFound);
  EXPECT_EQ(MovePath(folder / "b", folder / "no/c", kMoveFlagsNone), kErrorPathNotFound);

  {
    File holder;
    ASSERT_EQ(holder.Open(folder / "b", kAccessRead, kShareRead, FileDisposition::kOpenExisting),
              0u);
    EXPECT_EQ(MovePath(folder / "b", folder / "c", kMoveFlagsNone), kErrorSharingViolation);
    EXPECT_EQ(RemoveFile(folder / "b"), kErrorSharingViolation);
    ProbeProcess other_process({"hold", folder / "b", "1", "7"});
    ASSERT_EQ(other_process.ReadLine(), "result 0");
  }
  {
    ProbeProcess other_process({"hold", folder / "b", "1", "3"});
    ASSERT_EQ(other_process.ReadLine(), "result 0");
    EXPECT_EQ(RemoveFile(folder / "b"), kErrorSharingViolation);
    other_process.CloseInput();
    other_process.Wait();
  }
  EXPECT_EQ(RemoveFile(folder / "b"), 0u);
  EXPECT_EQ(RemoveFile(folder / "b"), kErrorFileNotFound);
  EXPECT_EQ(RemoveFile(folder / "no/b"), kErrorPathNotFound);
  ASSERT_EQ(MakeFolder(folder / "sub"), 0u);
  EXPECT_EQ(RemoveFile(folder / "sub"), kErrorAccessDenied);
}

TEST(Folders, AreMadeWithParentsAndRemovedWhole) {
  TempFolder folder;
  EXPECT_EQ(MakeFolder(folder / "x/y"), kErrorPathNotFound);
  ASSERT_EQ(MakeFolders(folder / "x/y/z"), 0u);
  EXPECT_EQ(MakeFolders(folder / "x/y/z"), 0u);
  EXPECT_EQ(MakeFolder(folder / "x"), kErrorAlreadyExists);
  ASSERT_EQ(ReplaceFileContent(folder / "x/y/file", "f"), 0u);
  EXPECT_EQ(MakeFolders(folder / "x/y/file"), kErrorAlreadyExists);
  EXPECT_EQ(MakeFolders(folder / "x/y/file/deeper"), kErrorPathNotFound);
  EXPECT_EQ(RemoveEmptyFolder(folder / "x"), kErrorDirNotEmpty);
  EXPECT_EQ(RemoveEmptyFolder(folder / "x/y/file"), kErrorDirectory);
  EXPECT_EQ(RemoveEmptyFolder(folder / "x/y/z"), 0u);
}

TEST(Folders, RecursiveDeleteNeverFollowsLinksOutOfTheTree) {
  TempFolder outside, tree;
  ASSERT_EQ(ReplaceFileContent(outside / "precious", "keep me"), 0u);
  ASSERT_EQ(MakeFolders(tree / "a/b"), 0u);
  ASSERT_EQ(ReplaceFileContent(tree / "a/b/file", "x"), 0u);
  ASSERT_EQ(ReplaceFileContent(tree / "a/.hidden", "x"), 0u);
  ASSERT_EQ(symlink(outside.path().c_str(), (tree / "a/link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink((outside / "precious").c_str(), (tree / "a/b/link-to-file").c_str()), 0);

  EXPECT_EQ(RemoveTree(tree / "a"), 0u);
  FileInfo info;
  EXPECT_EQ(QueryFileInfo(tree / "a", &info), kErrorFileNotFound);
  EXPECT_EQ(ReadText(outside / "precious"), "keep me");
  EXPECT_EQ(RemoveTree(tree / "a"), kErrorFileNotFound);

  // A link given as the tree itself is removed as a link.
  ASSERT_EQ(symlink(outside.path().c_str(), (tree / "top-link").c_str()), 0);
  EXPECT_EQ(RemoveTree(tree / "top-link"), 0u);
  EXPECT_EQ(ReadText(outside / "precious"), "keep me");
}

TEST(Folders, RecursiveDeleteStopsAtFilesThatAreHeldButRemovesTheRest) {
  TempFolder tree;
  ASSERT_EQ(MakeFolders(tree / "t/sub"), 0u);
  ASSERT_EQ(ReplaceFileContent(tree / "t/sub/held", "h"), 0u);
  ASSERT_EQ(ReplaceFileContent(tree / "t/free", "f"), 0u);
  File holder;
  ASSERT_EQ(holder.Open(tree / "t/sub/held", kAccessRead, kShareRead,
                        FileDisposition::kOpenExisting),
            0u);
  EXPECT_EQ(RemoveTree(tree / "t"), kErrorSharingViolation);
  EXPECT_EQ(ReadText(tree / "t/sub/held"), "h");
  EXPECT_EQ(ReadText(tree / "t/free"), "<none>");
}

// A tree deeper than the descriptors a process may hold goes whole: the delete held a folder
// open per level and failed past about a thousand of them (here the limit is 256).
TEST(Folders, ARecursiveDeleteRemovesATreeOfAnyDepth) {
  struct LoweredLimit {
    rlimit kept{};
    LoweredLimit() {
      getrlimit(RLIMIT_NOFILE, &kept);
      const rlimit lowered{std::min<rlim_t>(kept.rlim_cur, 256), kept.rlim_max};
      setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~LoweredLimit() { setrlimit(RLIMIT_NOFILE, &kept); }
  } limit;
  TempFolder tree;
  ASSERT_EQ(MakeFolder(tree / "deep"), 0u);
  int fd = open((tree / "deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  constexpr int kLevels = 600;
  for (int level = 0; level < kLevels && fd >= 0; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0700), 0) << level;
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  const int file = openat(fd, "bottom.img", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);
  EXPECT_EQ(RemoveTree(tree / "deep"), 0u);
  FileInfo info;
  EXPECT_EQ(QueryFileInfo(tree / "deep", &info), kErrorFileNotFound);
}

TEST(DiskSpace, ReportsTheVolumeOfAPath) {
  TempFolder folder;
  DiskSpace space;
  ASSERT_EQ(QueryDiskSpace(folder.path(), &space), 0u);
  EXPECT_GT(space.total, 0u);
  EXPECT_LE(space.free_to_caller, space.total_free);
  EXPECT_LE(space.total_free, space.total);
  EXPECT_EQ(QueryDiskSpace(folder / "absent/deeper", &space), kErrorPathNotFound);
}

}  // namespace
}  // namespace os
