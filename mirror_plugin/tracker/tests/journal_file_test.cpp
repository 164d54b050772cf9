/*
 * Checks JournalFile by its return codes and by reshaping its file between one open and the next.
 * A journal is a 4096-byte header area followed by pages of one size, so the tests resize the file
 * or rewrite its header and see which page count or error comes out. A sealed journal must have
 * its exact size, while an open one may end in a torn page but may not hold fewer whole pages than
 * its header counts. The rest covers page writes, the search for the page where the data marks
 * change, and deletion together with the mapping file.
 */
#include "mirror_plugin/tracker/journal_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "mirror_plugin/tracker/journal_page.h"
#include "platform/os/error.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

constexpr uint32_t kJournalPageSize = 1048576;
constexpr uint8_t kOwner[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

class JournalFileTest : public ::testing::Test {
 protected:
  uint32_t Create(JournalFile& journal, uint32_t page_size = kJournalPageSize) {
    return journal.OpenOrCreate(kOwner, sizeof kOwner, nullptr, 0, path_, true, 0,
                                journal::kTrackerFlags, page_size);
  }
  // Passes zero for flags and page size, since an existing journal supplies them from its header:
  // one created with 8 MiB pages reports that size after this call.
  uint32_t Open(JournalFile& journal) {
    return journal.OpenOrCreate(kOwner, sizeof kOwner, nullptr, 0, path_, false, 0, 0, 0);
  }
  // A page with one record marked `mark` at time `time`.
  void AppendMarked(JournalFile& journal, uint8_t mark, uint64_t time) {
    JournalPage page;
    ASSERT_EQ(page.Create(time, kJournalPageSize, journal::kChecksumCrc32 | mark), 0u);
    const std::vector<uint8_t> data(512, mark);
    ASSERT_EQ(page.AppendRecord(0, 1, data.data(), data.size(), journal::kChecksumCrc32 | mark,
                                time, true),
              0u);
    ASSERT_EQ(journal.AppendPage(page), 0u);
  }
  // Cuts the file, or extends it with zeros. The tests call it only while no JournalFile has the
  // file open.
  void Resize(uint64_t size) { std::filesystem::resize_file(path_, size); }

  test_support::TemporaryFolder folder_{"duplane-journal"};
  std::string path_ = folder_.Path("dev_CBT_Journal_000001.lvcbt");
};

TEST_F(JournalFileTest, CreatedJournalsReopenForTheirOwnerOnly) {
  JournalFile journal;
  ASSERT_EQ(Create(journal, 8 * kJournalPageSize), 0u);
  EXPECT_EQ(journal.logical_size(), 4096u);
  EXPECT_EQ(journal.PageCount(), 0u);
  journal.Close();
  EXPECT_EQ(std::filesystem::file_size(path_), 4096u);

  EXPECT_EQ(Open(journal), 0u);
  EXPECT_EQ(journal.header()->page_size, 8 * kJournalPageSize);
  journal.Close();
  uint8_t other[32];
  std::memcpy(other, kOwner, 32);
  other[0] = 99;
  EXPECT_EQ(journal.OpenOrCreate(other, 32, nullptr, 0, path_, false, 0, 0, 0), 4321u);
  EXPECT_FALSE(journal.is_open());
  EXPECT_EQ(Create(journal), os::kErrorFileExists);  // it exists
  EXPECT_EQ(journal.OpenOrCreate(nullptr, 0, nullptr, 0, path_, false, 0, 0, 0), 87u);
  // Both size checks use paths of their own, because at the first path the call would fail for the
  // existing file instead.
  EXPECT_EQ(journal.OpenOrCreate(kOwner, 32, nullptr, 0, folder_.Path("x"), true, 0, 0, 5000),
            1462u);
  EXPECT_EQ(journal.OpenOrCreate(kOwner, 32, nullptr, 0, folder_.Path("y"), true, 0, 0, 1u << 27),
            1462u);
}

TEST_F(JournalFileTest, SealedJournalsMustBeWholeAndOpenOnesLoseATornPage) {
  {
    JournalFile journal;
    ASSERT_EQ(Create(journal), 0u);
    AppendMarked(journal, journal::kNewData, 10);
    AppendMarked(journal, journal::kNewData, 11);
    EXPECT_EQ(journal.PageCount(), 2u);
  }
  // A torn third page of an open journal is not seen.
  Resize(4096 + 2 * kJournalPageSize + 1000);
  JournalFile journal;
  ASSERT_EQ(Open(journal), 0u);
  EXPECT_EQ(journal.PageCount(), 2u);
  JournalPage page;
  // Pages are numbered from 0, so index 2 is the torn third page.
  EXPECT_EQ(journal.ReadPage(2, page), 1168u);
  ASSERT_EQ(journal.ReadPage(1, page), 0u);
  EXPECT_TRUE(page.VerifyRecords());
  // The next page overwrites the torn one.
  AppendMarked(journal, journal::kNewData, 12);
  ASSERT_EQ(journal.Seal(0, "seal", 4), 0u);
  EXPECT_EQ(journal.header()->page_count, 3u);
  ASSERT_EQ(page.Create(13, kJournalPageSize, journal::kTrackerFlags), 0u);
  EXPECT_EQ(journal.AppendPage(page), 19u);  // sealed
  journal.Close();
  EXPECT_EQ(std::filesystem::file_size(path_), 4096 + 3 * kJournalPageSize);

  // One stray byte is enough to refuse a sealed journal, whereas the open one above came up with
  // 1000 of them.
  Resize(4096 + 3 * kJournalPageSize + 1);
  EXPECT_EQ(Open(journal), 1392u);
  // Another version: 1638.
  {
    // Opening for both reading and writing keeps the pages; opening for writing alone would empty
    // the file.
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    journal::JournalHeader header;
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    header.version_minor = 1;
    journal::SealJournalHeader(header);
    // Reading the header moved the file position past it, so the write has to go back to the
    // start.
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
  }
  // The stray byte is still there; with the changed minor version the answer is 1638 instead of
  // 1392.
  EXPECT_EQ(Open(journal), 1638u);
  // Back at its whole size, the journal opens with the changed minor version still in its header.
  Resize(4096 + 3 * kJournalPageSize);
  ASSERT_EQ(Open(journal), 0u);
  EXPECT_TRUE(journal.IsSealed());
}

// An open journal counts its pages in its header: one cut at a page boundary does not open,
// while one of the earlier form (no count kept) opens with the pages it has, and counts them
// from when it is written again.
TEST_F(JournalFileTest, AnOpenJournalCutAtAPageBoundaryDoesNotOpen) {
  {
    JournalFile journal;
    ASSERT_EQ(Create(journal), 0u);
    for (uint8_t i = 0; i < 3; ++i) AppendMarked(journal, journal::kNewData, 20 + i);
    EXPECT_EQ(journal.header()->page_count, 3u);
    EXPECT_NE(journal.header()->flags & journal::kOpenPageCount, 0u);
  }
  // The size is a whole number of pages, so only the count of 3 in the header shows that one is
  // gone.
  Resize(4096 + 2 * kJournalPageSize);
  JournalFile journal;
  EXPECT_EQ(Open(journal), 1392u);
  // A crash after a page and before its count: the page counts all the same.
  Resize(4096 + 3 * kJournalPageSize);
  // The third page now consists of zeros, yet the journal opens: the count is held against the
  // file's size, not against what the pages contain.
  ASSERT_EQ(Open(journal), 0u);
  AppendMarked(journal, journal::kNewData, 30);
  journal.Close();
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    journal::JournalHeader header;
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    // Sets the count back to 3 while the file holds 4 pages, the state a crash between the two
    // writes leaves. The file's size then decides, and all 4 count.
    header.page_count = 3;
    journal::SealJournalHeader(header);
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
  }
  ASSERT_EQ(Open(journal), 0u);
  EXPECT_EQ(journal.PageCount(), 4u);
  journal.Close();
  // The earlier form: no count kept, so a cut one opens with what it has.
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    journal::JournalHeader header;
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    // Flag and count go together: without the flag, the cut to 2 pages below passes unnoticed.
    header.flags &= ~journal::kOpenPageCount;
    header.page_count = 0;
    journal::SealJournalHeader(header);
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
  }
  Resize(4096 + 2 * kJournalPageSize);
  ASSERT_EQ(Open(journal), 0u);
  EXPECT_EQ(journal.PageCount(), 2u);
  // The last argument is false, so the pages stay; with true, as in a later test, the journal
  // starts again with none.
  ASSERT_EQ(journal.ReopenForWriting(journal::kTrackerFlags, nullptr, false), 0u);
  EXPECT_EQ(journal.header()->page_count, 2u);
  journal.Close();
  Resize(4096 + kJournalPageSize);
  // The count of 2 is now on disk, so the same kind of cut that passed a moment ago is refused.
  EXPECT_EQ(Open(journal), 1392u);
}

TEST_F(JournalFileTest, AnOpenJournalCutInsideItsHeaderAreaHasNoPages) {
  {
    JournalFile journal;
    ASSERT_EQ(Create(journal), 0u);
  }
  Resize(sizeof(journal::JournalHeader));
  JournalFile journal;
  ASSERT_EQ(Open(journal), 0u);
  // The logical size never falls below the header area, so the first page still goes to offset
  // 4096 although the file ends before that.
  EXPECT_EQ(journal.logical_size(), 4096u);
  EXPECT_EQ(journal.PageCount(), 0u);
  AppendMarked(journal, journal::kNewData, 10);
  EXPECT_EQ(journal.PageCount(), 1u);
  journal.Close();
  EXPECT_EQ(std::filesystem::file_size(path_), 4096 + kJournalPageSize);
  // Cut inside the header itself: refused as incomplete.
  Resize(sizeof(journal::JournalHeader) - 1);
  EXPECT_EQ(Open(journal), static_cast<uint32_t>(os::kErrorLogBlockIncomplete));
}

TEST_F(JournalFileTest, WritingPagesAtTheEndInPlaceAndPastIt) {
  JournalFile journal;
  ASSERT_EQ(Create(journal), 0u);
  JournalPage page;
  ASSERT_EQ(page.Create(1, kJournalPageSize, journal::kTrackerFlags), 0u);
  // The journal is empty, so page 1 would leave a gap. Index 0 equals the page count and appends.
  EXPECT_EQ(journal.WritePage(1, page), 1168u);
  ASSERT_EQ(journal.WritePage(0, page), 0u);
  ASSERT_EQ(journal.Seal(0, nullptr, 0), 0u);
  // Index 1 is now the end of the journal, and a sealed journal does not grow.
  EXPECT_EQ(journal.WritePage(1, page), 19u);
  EXPECT_EQ(journal.WritePage(0, page), 0u);  // rewriting in place is allowed
  JournalPage other;
  ASSERT_EQ(other.Create(1, 2 * kJournalPageSize, journal::kTrackerFlags), 0u);
  // Page size must match the journal's own: 2 MiB against 1 MiB.
  EXPECT_EQ(journal.WritePage(0, other), 1462u);

  ASSERT_EQ(journal.ReopenForWriting(journal::kTrackerFlags, nullptr, true), 0u);
  EXPECT_FALSE(journal.IsSealed());
  EXPECT_EQ(journal.PageCount(), 0u);
  journal.Close();
  EXPECT_EQ(journal.WritePage(0, page), 5023u);
  EXPECT_EQ(journal.Seal(0, nullptr, 0), 5023u);
}

TEST_F(JournalFileTest, FindsThePageWhereOldDataTurnsNew) {
  struct Case {
    std::vector<uint8_t> marks;
    int64_t found;
  };
  // The page found is the first whose mark is not 4. In {4, 4, 6, 2} that is page 2, as 6 carries
  // the bits of both 4 and 2; where all marks are 4 the answer is -1 with error 1168.
  const Case cases[] = {
      {{4, 4, 4, 2, 2}, 3}, {{4, 2}, 1},     {{2, 2, 2}, 0},
      {{4, 4, 6, 2}, 2},    {{4, 4, 4}, -1}, {{4}, -1},
  };
  for (const Case& c : cases) {
    // Create refuses an existing file, so the one from the previous case has to go. Removing a
    // missing file, as in the first round, is no error.
    std::filesystem::remove(path_);
    JournalFile journal;
    ASSERT_EQ(Create(journal), 0u);
    for (size_t i = 0; i < c.marks.size(); ++i) AppendMarked(journal, c.marks[i], 100 + i);
    int64_t start = 0;
    uint64_t time = 0;
    const uint32_t result = journal.FindBoundaryPage(&start, &time);
    EXPECT_EQ(start, c.found) << c.marks.size();
    EXPECT_EQ(result, c.found == -1 ? 1168u : 0u);
  }
  JournalFile journal;
  ASSERT_EQ(Open(journal), 0u);
  // The start value is also an input: the last case left a journal of one page, and 5 lies beyond
  // it.
  int64_t start = 5;
  uint64_t time = 0;
  EXPECT_EQ(journal.FindBoundaryPage(&start, &time), 87u);
}

TEST_F(JournalFileTest, DeletingTakesTheMappingFileAlong) {
  JournalFile journal;
  ASSERT_EQ(Create(journal), 0u);
  const std::string mapping = MappingPathOf(path_);
  EXPECT_EQ(mapping, folder_.Path("dev_CBT_Journal_000001.lvcbm"));
  ASSERT_EQ(journal.region_map().Open(mapping, 512, true, -1), 0);
  // The length of 4096 bytes is 8 sectors of the 512 bytes that the map was opened with.
  ASSERT_EQ(journal.region_map().Insert(0, 8, 4096 + 8192, 4096), 0);
  ASSERT_EQ(journal.Seal(0, nullptr, 0), 0u);  // flushes the map
  // Checked before the deletion, so that its absence afterwards proves something.
  EXPECT_TRUE(std::filesystem::exists(mapping));
  ASSERT_EQ(journal.Delete(), 0u);
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_FALSE(std::filesystem::exists(mapping));
  // The first Delete also closed the journal, so a second one finds nothing open.
  EXPECT_EQ(journal.Delete(), 5023u);
}

}  // namespace
}  // namespace duplane
