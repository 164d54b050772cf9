/*
 * Checks the stored formats of journals and of the allocator's header against fixed numbers, so
 * that a change of layout, checksum or error code shows up here. Small builders make a valid
 * header or page in memory. The refusal tests spoil one field at a time and mostly seal the result
 * again, so that the check meets the bad field and not merely a stale checksum. The reason for a
 * refused journal header or page is read from the thread's error right after the call. Pages pass
 * two stages: CheckJournalPage for header and table, then CheckJournalRecords for the places and
 * lengths of the records.
 */
#include "mirror_plugin/tracker/journal_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mirror_plugin/runtime/allocator_pages.h"
#include "mirror_plugin/runtime/crc32.h"
#include "mirror_plugin/runtime/page_memory.h"
#include "platform/os/error.h"

namespace duplane::journal {
namespace {

constexpr uint32_t kMiB = 1024 * 1024;

JournalHeader Header(uint32_t page_size, const uint8_t (&owner)[kIdSize]) {
  JournalHeader header{};
  header.header_size = kJournalHeaderSize;
  header.version_major = 1;
  header.flags = kTrackerFlags;
  header.data_offset = kHeaderAreaSize;
  header.page_size = page_size;
  std::memcpy(header.signature, kSignature, sizeof kSignature);
  std::memcpy(header.owner_id, owner, kIdSize);
  // Sealing comes last because the checksum covers the fields set above; a field changed later
  // needs SealJournalHeader again.
  SealJournalHeader(header);
  return header;
}

TEST(JournalChecksumTest, FoldingHashCrcAndNone) {
  EXPECT_EQ(FoldingHash("abc", 3), 0x000541A7u);
  const uint8_t ff = 0xFF;
  EXPECT_EQ(FoldingHash(&ff, 1), 0x0FFFFF03u);  // the byte counts as -1
  // The first argument chooses the sum: 0x40 gives the same value as FoldingHash, 0x82 the CRC-32
  // of the data. With 0x00, and with 0xC2, which has the bits of both, the result is 0.
  EXPECT_EQ(Checksum(0x40, "abc", 3), 0x000541A7u);
  EXPECT_EQ(Checksum(0x82, "abc", 3), 0x352441C2u);
  EXPECT_EQ(Checksum(0x00, "abc", 3), 0u);
  EXPECT_EQ(Checksum(0xC2, "abc", 3), 0u);
  // The fold keeps the top four bits clear however long the data.
  std::vector<uint8_t> long_data(10000, 0x9C);
  EXPECT_EQ(FoldingHash(long_data.data(), long_data.size()) & 0xF0000000u, 0u);
}

TEST(JournalHeaderTest, CrcSignatureAndOwner) {
  uint8_t owner[kIdSize];
  for (size_t i = 0; i < kIdSize; ++i) owner[i] = static_cast<uint8_t>(i * 7 + 1);
  JournalHeader header = Header(8 * kMiB, owner);
  const auto* image = reinterpret_cast<const uint8_t*>(&header);
  // The checksum fills the first four bytes and does not cover itself: 4 + 124 makes the 128 bytes
  // of the header.
  EXPECT_EQ(header.checksum, Crc32(image + 4, 124));
  EXPECT_EQ(std::memcmp(image + 48, "LVCBT Journal\0", 14), 0);
  EXPECT_EQ(header.data_offset, 4096u);

  uint32_t length = sizeof header;
  EXPECT_TRUE(CheckJournalHeader(image, &length, owner, kIdSize));
  uint8_t other[kIdSize];
  std::memcpy(other, owner, kIdSize);
  // Only byte 31 differs, so a comparison over 31 bytes, 0 to 30, still matches below, while one
  // over kIdSize does not.
  other[31] ^= 1;
  EXPECT_FALSE(CheckJournalHeader(image, &length, other, kIdSize));
  EXPECT_EQ(os::ThreadError(), 4321u);
  EXPECT_TRUE(CheckJournalHeader(image, &length, other, 31));  // only the id's length counts
  // An id length of 33 gives the same error as a wrong owner, although the id itself is the right
  // one.
  EXPECT_FALSE(CheckJournalHeader(image, &length, owner, 33));
  EXPECT_EQ(os::ThreadError(), 4321u);

  struct Case {
    const char* name;
    void (*spoil)(JournalHeader&);
    // False leaves the old checksum in place, so the change is caught as 6614; true seals the
    // spoilt header, so the check goes on to the field itself and gives that field's error.
    bool reseal;
    os::ErrorCode error;
  };
  // The refused page sizes are 0, 4097 as one byte past 4096, and 1u << 27, which is 128 MiB.
  const Case cases[] = {
      {"checksum", [](JournalHeader& h) { h.creation_time = 5; }, false, 6614},
      {"signature", [](JournalHeader& h) { h.signature[0] = 'X'; }, true, 6613},
      {"page size 0", [](JournalHeader& h) { h.page_size = 0; }, true, 6609},
      {"page size", [](JournalHeader& h) { h.page_size = 4097; }, true, 6609},
      {"page size too large", [](JournalHeader& h) { h.page_size = 1u << 27; }, true, 6609},
      {"header size", [](JournalHeader& h) { h.header_size = 64; }, true, 6609},
  };
  for (const Case& c : cases) {
    JournalHeader spoilt = header;
    c.spoil(spoilt);
    if (c.reseal) SealJournalHeader(spoilt);
    uint32_t size = sizeof spoilt;
    EXPECT_FALSE(
        CheckJournalHeader(reinterpret_cast<const uint8_t*>(&spoilt), &size, owner, kIdSize))
        << c.name;
    EXPECT_EQ(os::ThreadError(), c.error) << c.name;
  }
  // 100 bytes cannot hold the header: the call fails and writes the needed 128 into length. The
  // null image after it is therefore refused for its pointer and not for its length.
  length = 100;
  EXPECT_FALSE(CheckJournalHeader(image, &length, owner, kIdSize));
  EXPECT_EQ(os::ThreadError(), 6603u);
  EXPECT_EQ(length, 128u);
  EXPECT_FALSE(CheckJournalHeader(nullptr, &length, owner, kIdSize));
  EXPECT_EQ(os::ThreadError(), 87u);
}

// One 32-byte slot goes to each 4096 bytes of page, and the page header takes the first slot: 8
// MiB / 4096 = 2048 slots, 2048 * 32 = 65536 bytes, and 2047 slots are left for records. A
// 4096-byte page needs a single slot, yet its table space is still a whole 4096 bytes.
TEST(JournalPageLayoutTest, TheTableReservesOneDescriptorPerUnitOfData) {
  EXPECT_EQ(DescriptorTableSpace(8 * kMiB), 65536u);
  EXPECT_EQ(DescriptorCapacity(8 * kMiB), 2047u);
  EXPECT_EQ(DescriptorTableSpace(kMiB), 8192u);
  EXPECT_EQ(DescriptorCapacity(kMiB), 255u);
  EXPECT_EQ(DescriptorTableSpace(4096), 4096u);
}

// A page image of `page_size` with `records` records of `sectors` 512-byte sectors each.
std::vector<uint8_t> Page(uint32_t page_size, uint32_t records, uint16_t sectors = 8) {
  std::vector<uint8_t> image(page_size, 0);
  JournalPageHeader header{};
  header.table_offset = kPageHeaderSize;
  header.flags = kTrackerFlags;
  header.record_count = records;
  // Data starts right behind the table space and the records follow one another without gaps, as
  // CheckJournalRecords wants. In a 1 MiB page with 8 sectors each, three records lie at 8192,
  // 12288 and 16384.
  uint32_t offset = DescriptorTableSpace(page_size);
  for (uint32_t i = 0; i < records; ++i) {
    RecordDescriptor record{};
    record.descriptor_size = kDescriptorSize;
    record.flags = kTrackerFlags;
    record.sector_count = sectors;
    record.first_lba = i * 100;
    record.data_offset = offset;
    record.data_length = sectors * 512u;
    offset += record.data_length;
    std::memcpy(&image[kPageHeaderSize + i * kDescriptorSize], &record, sizeof record);
  }
  // The header goes in before the sum is taken because PageChecksum reads the image, not the local
  // header; the second copy then adds the checksum.
  std::memcpy(image.data(), &header, sizeof header);
  header.checksum = PageChecksum(image.data());
  std::memcpy(image.data(), &header, sizeof header);
  return image;
}

// The reference points into the vector's storage, so it holds only as long as the image is not
// resized.
RecordDescriptor& Descriptor(std::vector<uint8_t>& image, size_t index) {
  return *reinterpret_cast<RecordDescriptor*>(&image[kPageHeaderSize + index * kDescriptorSize]);
}

// The old checksum is still in the image while the new one is taken, whereas Page() takes it over
// a zero. Pages sealed either way pass the check, so the field itself must stay out of the sum.
void Reseal(std::vector<uint8_t>& image) {
  reinterpret_cast<JournalPageHeader*>(image.data())->checksum = PageChecksum(image.data());
}

TEST(JournalPageCheckTest, RefusesShortMisplacedAndDamagedPages) {
  std::vector<uint8_t> good = Page(kMiB, 3);
  EXPECT_TRUE(CheckJournalPage(good.data(), good.size()));
  EXPECT_TRUE(CheckJournalRecords(good.data(), kMiB, 512));
  EXPECT_TRUE(CheckJournalPage(Page(kMiB, 0).data(), kMiB));

  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
    // The length the check is told it has; the buffer itself keeps its full size.
    size_t available;
    os::ErrorCode error;
  };
  // Where a descriptor is spoilt it is the first one: the next test shows this check passing a
  // later record that is out of line or has another descriptor size. 8192 + 512 = 8704 is no
  // multiple of 4096. Of the short lengths, 31 is one byte less than the page header, and 100
  // holds the header but not the three descriptors, which end at 32 + 3 * 32 = 128.
  const Case cases[] = {
      {"not a multiple of 4096",
       [](std::vector<uint8_t>& p) { Descriptor(p, 0).data_offset += 512; }, kMiB, 1132},
      {"inside the table", [](std::vector<uint8_t>& p) { Descriptor(p, 0).data_offset = 0; }, kMiB,
       1132},
      {"small descriptors", [](std::vector<uint8_t>& p) { Descriptor(p, 0).descriptor_size = 16; },
       kMiB, 6609},
      {"table offset", [](std::vector<uint8_t>& p) { p[4] = 16; }, kMiB, 6609},
      {"short image", [](std::vector<uint8_t>&) {}, 31, 6603},
      {"short table", [](std::vector<uint8_t>&) {}, 100, 6603},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> page = good;
    c.spoil(page);
    Reseal(page);
    EXPECT_FALSE(CheckJournalPage(page.data(), c.available)) << c.name;
    EXPECT_EQ(os::ThreadError(), c.error) << c.name;
  }
  // The checksum covers the descriptors too, so one flipped bit in the table is enough for 6817.
  std::vector<uint8_t> damaged = good;
  damaged[kPageHeaderSize + 8] ^= 1;  // a descriptor's LBA, not resealed
  EXPECT_FALSE(CheckJournalPage(damaged.data(), damaged.size()));
  EXPECT_EQ(os::ThreadError(), 6817u);
  EXPECT_FALSE(CheckJournalPage(nullptr, 100));
  EXPECT_EQ(os::ThreadError(), 87u);
}

TEST(JournalPageCheckTest, RecordsMustLieInsideThePageAndMatchTheirSectors) {
  struct Case {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
  };
  // The records start at 8192, 12288 and 16384. In 32 bits 16384 + 0xFFFFF000 wraps round to
  // 12288, which would seem to lie inside the page. Nine sectors would be 4608 bytes and not the
  // 4096 stored, and the moved record 1 starts 512 bytes after record 0 ends.
  const Case cases[] = {
      {"past the page", [](std::vector<uint8_t>& p) { Descriptor(p, 2).data_length = kMiB; }},
      {"wrapping", [](std::vector<uint8_t>& p) { Descriptor(p, 2).data_length = 0xFFFFF000u; }},
      {"length and sectors", [](std::vector<uint8_t>& p) { Descriptor(p, 1).sector_count = 9; }},
      {"no sectors", [](std::vector<uint8_t>& p) { Descriptor(p, 1).sector_count = 0; }},
      {"a gap", [](std::vector<uint8_t>& p) { Descriptor(p, 1).data_offset += 512; }},
      {"descriptor sizes", [](std::vector<uint8_t>& p) { Descriptor(p, 2).descriptor_size = 40; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> page = Page(kMiB, 3);
    c.spoil(page);
    Reseal(page);
    // The page check has to pass first: that shows these faults are found by the record check
    // alone.
    ASSERT_TRUE(CheckJournalPage(page.data(), page.size())) << c.name;
    EXPECT_FALSE(CheckJournalRecords(page.data(), kMiB, 512)) << c.name;
    EXPECT_EQ(os::ThreadError(), 6609u) << c.name;
  }
}

std::vector<uint8_t> AllocatorHeader(uint8_t version, const char* signature, uint32_t block,
                                     uint32_t sector) {
  std::vector<uint8_t> header(512, 0);
  header[4] = version;
  std::memcpy(&header[5], signature, 3);
  std::memcpy(&header[8], &block, 4);
  std::memcpy(&header[12], &sector, 4);
  // The CRC covers bytes 4 to 511 and is stored in the first four, so it is taken once the other
  // fields are in place.
  const uint32_t crc = Crc32(&header[4], 508);
  std::memcpy(&header[0], &crc, 4);
  return header;
}

TEST(AllocatorFormatTest, HeaderRefusalsAndFullSegments) {
  // 0 means usable, -1 refused, and 1 valid but for another sector size than the one passed. A
  // block of 1 MiB + 100 bytes is no whole number of sectors and is refused.
  EXPECT_EQ(CheckAllocatorHeader(AllocatorHeader(1, "FAS", kMiB, 512).data(), 512), 0);
  EXPECT_EQ(CheckAllocatorHeader(AllocatorHeader(2, "FAS", kMiB, 512).data(), 512), -1);
  EXPECT_EQ(CheckAllocatorHeader(AllocatorHeader(1, "FAS", kMiB + 100, 512).data(), 512), -1);
  EXPECT_EQ(CheckAllocatorHeader(AllocatorHeader(1, "SAF", kMiB, 512).data(), 512), -1);
  // Valid, but made on a volume with other sectors.
  EXPECT_EQ(CheckAllocatorHeader(AllocatorHeader(1, "FAS", kMiB, 4096).data(), 512), 1);

  for (const uint32_t sector : {512u, 4096u}) {
    // 64 bytes of the sector are set aside and each block costs another 64: (512 - 64) / 64 = 7
    // and (4096 - 64) / 64 = 63.
    const uint32_t blocks = (sector - 64) / 64;
    EXPECT_EQ(blocks, sector == 512 ? 7u : 63u);
    uint8_t* header = AllocatePageMemory(sector);
    // A set bit means a free block. All 64 are set although the segment has fewer blocks, so the
    // bits without a block stay set to the end.
    const uint64_t all_free = ~uint64_t{0};
    std::memcpy(&header[8], &all_free, 8);
    Segment table(header, sector, sector, blocks);
    int objects[64];
    for (uint32_t i = 0; i < blocks; ++i) {
      EXPECT_FALSE(table.IsFull()) << sector << " " << i;
      // Blocks are handed out from the lowest slot up; the -1 shows whether TakeBlock wrote the
      // slot at all.
      int32_t slot = -1;
      ASSERT_EQ(table.TakeBlock(&slot, &objects[i]), 0);
      EXPECT_EQ(slot, static_cast<int32_t>(i));
    }
    EXPECT_TRUE(table.IsFull()) << sector;
    // Fullness goes by the number of blocks and not by an empty bitmap: with all 7 blocks taken,
    // 64 - 7 = 57 bits are still set.
    EXPECT_EQ(std::popcount(table.FreeBitmap()), static_cast<int>(64 - blocks));
  }
}

}  // namespace
}  // namespace duplane::journal
