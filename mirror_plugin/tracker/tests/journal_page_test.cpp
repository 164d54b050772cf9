/*
 * Drives JournalPage along its two paths: a page that is created, takes records until its data
 * area or table is full and is then sealed, and a page loaded from a header image whose payloads
 * arrive one by one. Sealed pages also go through a file and back. Most calls return their error
 * code, while VerifyRecords and RecordData leave theirs in the thread's error. The pages here are
 * 1 MiB, so header and table take the first 8192 bytes and the first record's data starts there.
 */
#include "mirror_plugin/tracker/journal_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mirror_plugin/runtime/page_memory.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

using journal::RecordDescriptor;

constexpr uint32_t kPageSize = 1048576;
constexpr uint8_t kNewCrc = journal::kChecksumCrc32 | journal::kNewData;

std::vector<uint8_t> Sectors(uint32_t count, uint8_t fill) {
  return std::vector<uint8_t>(count * 512u, fill);
}

TEST(JournalPageTest, AppendsRecordsUntilDataOrTableIsFull) {
  JournalPage page;
  ASSERT_EQ(page.Create(1000, kPageSize, journal::kTrackerFlags), 0u);
  EXPECT_EQ(page.capacity(), 255u);
  EXPECT_EQ(page.write_position(), 8192u);
  const std::vector<uint8_t> data = Sectors(8, 0x11);
  struct Case {
    uint32_t sectors;
    const void* data;
    size_t length;
    uint32_t result;
  };
  // The sector count has to lie between 1 and 65535, and the data may be neither null nor empty. A
  // refused call leaves no record behind: the append after the loop still becomes record 0 at
  // 8192.
  const Case refused[] = {{0, data.data(), data.size(), 87},
                          {65536, data.data(), data.size(), 87},
                          {8, nullptr, data.size(), 87},
                          {8, data.data(), 0, 87}};
  for (const Case& c : refused) {
    EXPECT_EQ(page.AppendRecord(0, c.sectors, c.data, c.length, kNewCrc, 5, true), c.result);
  }
  ASSERT_EQ(page.AppendRecord(100, 8, data.data(), data.size(), kNewCrc, 0, true), 0u);
  const RecordDescriptor& first = *page.descriptor(0);
  EXPECT_EQ(first.data_offset, 8192u);
  EXPECT_EQ(first.descriptor_size, 32u);
  EXPECT_NE(first.record_time, 0u);  // now
  EXPECT_EQ(page.header()->page_time, 1000u);

  // The data area holds (1 MiB - 8192) bytes: a record that does not fit leaves the page as it was.
  const std::vector<uint8_t> big(kPageSize - 8192 - data.size() + 512, 0x22);
  const std::vector<uint8_t> before(page.buffer(), page.buffer() + kPageSize);
  EXPECT_EQ(page.AppendRecord(200, 65535, big.data(), big.size(), kNewCrc, 0, true), 122u);
  EXPECT_EQ(std::vector<uint8_t>(page.buffer(), page.buffer() + kPageSize), before);

  // The table is full at 255 records, whatever room the data has.
  JournalPage small;
  ASSERT_EQ(small.Create(0, kPageSize, journal::kTrackerFlags), 0u);
  const std::vector<uint8_t> one = Sectors(1, 0x33);
  // 255 records of 512 bytes reach only to 8192 + 130560 = 138752, so it is the table that runs
  // out.
  for (uint32_t i = 0; i < 255; ++i) {
    ASSERT_EQ(small.AppendRecord(i, 1, one.data(), one.size(), kNewCrc, 7, false), 0u) << i;
  }
  EXPECT_EQ(small.AppendRecord(255, 1, one.data(), one.size(), kNewCrc, 7, false), 122u);
  EXPECT_EQ(small.RecordCount(), 255);
}

TEST(JournalPageTest, SealVerifyAndDamagedRecords) {
  JournalPage page;
  ASSERT_EQ(page.Create(0, kPageSize, journal::kTrackerFlags), 0u);
  for (uint32_t i = 0; i < 3; ++i) {
    // Record i has i + 1 sectors filled with the value i + 1, so record 1 can be told by its 1024
    // bytes of 2.
    const std::vector<uint8_t> data = Sectors(i + 1, static_cast<uint8_t>(i + 1));
    ASSERT_EQ(page.AppendRecord(i * 10, i + 1, data.data(), data.size(), kNewCrc, 9, false), 0u);
  }
  ASSERT_EQ(page.Seal(kPageSize, kPageSize, true), 0u);
  EXPECT_TRUE(journal::CheckJournalPage(page.buffer(), kPageSize));
  EXPECT_TRUE(page.VerifyRecords());
  uint32_t length = 0;
  const uint8_t* second = page.RecordData(1, &length);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(length, 1024u);
  EXPECT_EQ(second[0], 2);
  // Indexes start at 0, so 3 is one past the last record.
  EXPECT_EQ(page.RecordData(3), nullptr);
  EXPECT_EQ(os::ThreadError(), 6604u);

  // RecordData points into the page's own buffer, so this flips a bit of the stored record, and
  // its checksum no longer matches.
  const_cast<uint8_t*>(second)[100] ^= 1;
  EXPECT_FALSE(page.VerifyRecords());
  EXPECT_EQ(os::ThreadError(), 6817u);
}

TEST(JournalPageTest, RefillingFromAHeaderImageEndsWithTheLastRecordOnce) {
  JournalPage source;
  ASSERT_EQ(source.Create(0, kPageSize, journal::kTrackerFlags), 0u);
  std::vector<std::vector<uint8_t>> records;
  for (uint32_t i = 0; i < 3; ++i) {
    records.push_back(Sectors(2, static_cast<uint8_t>(0x40 + i)));
    ASSERT_EQ(source.AppendRecord(i * 8, 2, records[i].data(), 1024, kNewCrc, 3, true), 0u);
  }
  ASSERT_EQ(source.Seal(1, 1, true), 0u);
  const uint32_t table_space = journal::DescriptorTableSpace(kPageSize);

  JournalPage target;
  // Only the first 8192 bytes are passed, header and table; each FillNextRecord then puts one
  // payload behind the one before. A page loaded this way does not take new records, hence the
  // 6643 below.
  ASSERT_EQ(target.LoadHeaderImage(source.buffer(), table_space, kPageSize), 0u);
  EXPECT_FALSE(target.appending());
  // A payload of the wrong length or with the wrong checksum is refused without moving on: record
  // 0 is still accepted after both failures.
  EXPECT_EQ(target.FillNextRecord(records[0].data(), 512), 6609u);  // another length
  std::vector<uint8_t> wrong = records[0];
  wrong[3] ^= 1;
  EXPECT_EQ(target.FillNextRecord(wrong.data(), 1024), 6817u);
  EXPECT_EQ(target.FillNextRecord(records[0].data(), 1024), 0u);
  EXPECT_EQ(target.FillNextRecord(records[1].data(), 1024), 0u);
  // 6628 means that this payload was stored and was the last one, so a caller must not take it for
  // a failure. The comparison below finds all three payloads in place.
  EXPECT_EQ(target.FillNextRecord(records[2].data(), 1024), 6628u);
  EXPECT_EQ(target.FillNextRecord(records[2].data(), 1024), 6817u);  // nothing left to fill
  EXPECT_EQ(std::memcmp(target.buffer(), source.buffer(), table_space + 3 * 1024), 0);
  EXPECT_EQ(target.AppendRecord(0, 1, records[0].data(), 512, kNewCrc, 0, true), 6643u);

  // 4096 bytes are less than the 8192 that header and table of a 1 MiB page take.
  EXPECT_EQ(target.LoadHeaderImage(source.buffer(), table_space - 4096, kPageSize), 6629u);
}

TEST(JournalPageTest, DescriptorsFromAPartnerOrTheDiskMustLieInsideThePage) {
  struct Case {
    const char* name;
    void (*spoil)(RecordDescriptor&);
  };
  // The record starts at 8192. In 32 bits 8192 + 0xFFFFF000 wraps round to 4096, which would seem
  // to end inside the page. A count of 0 contradicts the 1024 bytes of data.
  const Case cases[] = {
      {"past the page", [](RecordDescriptor& d) { d.data_length = 2 * kPageSize; }},
      {"wrapping", [](RecordDescriptor& d) { d.data_length = 0xFFFFF000u; }},
      {"count and length", [](RecordDescriptor& d) { d.sector_count = 0; }},
  };
  for (const Case& c : cases) {
    JournalPage source;
    ASSERT_EQ(source.Create(0, kPageSize, journal::kTrackerFlags), 0u);
    const std::vector<uint8_t> data = Sectors(2, 0x5A);
    ASSERT_EQ(source.AppendRecord(0, 2, data.data(), data.size(), kNewCrc, 3, true), 0u);
    std::vector<uint8_t> image(source.buffer(), source.buffer() + kPageSize);
    // The first descriptor follows the 32-byte page header. The checksum is renewed after the
    // change, so LoadHeaderImage and Attach both have to find the bad descriptor itself.
    c.spoil(*reinterpret_cast<RecordDescriptor*>(&image[32]));
    reinterpret_cast<journal::JournalPageHeader*>(image.data())->checksum =
        journal::PageChecksum(image.data());
    JournalPage from_wire;
    EXPECT_EQ(from_wire.LoadHeaderImage(image.data(), 8192, kPageSize), 6609u) << c.name;
    uint8_t* buffer = AllocatePageMemory(kPageSize);
    std::memcpy(buffer, image.data(), kPageSize);
    JournalPage from_disk;
    EXPECT_EQ(from_disk.Attach(buffer, true, false, kPageSize, kPageSize, 0), 6609u) << c.name;
  }
}

TEST(JournalPageTest, ReadsAndWritesWholePagesOfAFile) {
  test_support::TemporaryFolder folder("duplane-page");
  os::File file;
  ASSERT_EQ(file.Open(folder.Path("p"), os::kAccessReadWrite, os::kShareNone,
                      os::FileDisposition::kCreateNew),
            0u);
  JournalPage page;
  ASSERT_EQ(page.Create(0, kPageSize, journal::kTrackerFlags), 0u);
  const std::vector<uint8_t> data = Sectors(4, 0x77);
  ASSERT_EQ(page.AppendRecord(64, 4, data.data(), data.size(), kNewCrc, 11, true), 0u);
  ASSERT_EQ(page.Seal(0, 0, false), 0u);
  ASSERT_EQ(page.Write(file, 4096), 0u);
  JournalPage read;
  ASSERT_EQ(read.Read(file, 4096, kPageSize), 0u);
  EXPECT_EQ(read.RecordCount(), 1);
  EXPECT_TRUE(read.VerifyRecords());
  // The write position is worked out again on reading: it lies behind the one record of 4 * 512 =
  // 2048 bytes.
  EXPECT_EQ(read.write_position(), 8192u + 2048u);
  EXPECT_EQ(read.Read(file, 8 * kPageSize, kPageSize), 6639u);  // nothing there
  // Three sizes that are refused: 5000 is no multiple of 4096 (1132), 4096 bytes are too few for a
  // page of 1 MiB (122), and 0 is no size at all (87).
  EXPECT_EQ(page.Attach(nullptr, false, false, kPageSize, 5000, 0), 1132u);
  EXPECT_EQ(page.Attach(nullptr, false, true, 4096, kPageSize, 0), 122u);
  EXPECT_EQ(page.Attach(nullptr, false, true, 0, kPageSize, 0), 87u);
}

}  // namespace
}  // namespace duplane
