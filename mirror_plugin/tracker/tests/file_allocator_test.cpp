/*
 * Checks FileAllocator against the bytes it leaves on disk. Each test drives the allocator and
 * then reads the file on its own, or reopens it, comparing header, segment bitmaps and free list
 * links with offsets that the fixture works out from the volume's sector size. The tests cover a
 * new file, growth by a segment, reopening, block loads and writes, and refused input. A failed
 * call returns -1 or a null pointer and leaves its reason in errno, so errno is checked right
 * after the call.
 */
#include "mirror_plugin/tracker/file_allocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/runtime/crc32.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

// Returns fewer bytes than asked for, or none, when the file is missing or ends early, because the
// vector is cut to what was read. The check after DeleteBackingFile relies on that.
std::vector<uint8_t> FileBytes(const std::string& path, uint64_t offset, size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Copies with memcpy, so the offset needs no alignment. The offset plus the size of the value must
// lie within the bytes.
template <typename Value>
Value At(const std::vector<uint8_t>& bytes, size_t offset) {
  Value value;
  std::memcpy(&value, &bytes[offset], sizeof value);
  return value;
}

class FileAllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VolumeCharacteristics volume;
    ASSERT_TRUE(GetVolumeCharacteristics(folder_.path().c_str(), &volume));
    sector_ = volume.bytes_per_sector;
    // Gives 7 blocks per segment for 512-byte sectors and 63 for 4096-byte ones, so one bit per
    // block fits the 64-bit segment bitmap.
    blocks_ = (sector_ - 64) / 64;
    block_ = 2 * sector_;
    path_ = folder_.Path("map.lvcbm");
  }
  // The file header takes one sector, and a segment is a header sector followed by its blocks.
  // With 512-byte sectors a segment spans 512 + 7 * 1024 = 7680 bytes, so segment 0 starts at 512
  // and segment 1 at 8192.
  int64_t SegmentOffset(int k) const { return sector_ + k * int64_t{sector_ + blocks_ * block_}; }
  // Skips the segment's own header sector: with 512-byte sectors, block 0 of segment 1 is at 8192
  // + 512 = 8704.
  int64_t BlockOffset(int k, int j) const {
    return SegmentOffset(k) + sector_ + int64_t{j} * block_;
  }
  std::vector<uint8_t> HeaderSector() const { return FileBytes(path_, 0, sector_); }
  // Bit j stands for block j and is set while that block is free. Bits past the last block stay
  // set, so the bitmap of a full segment is not zero.
  uint64_t SegmentBitmap(int k) const {
    return At<uint64_t>(FileBytes(path_, SegmentOffset(k), 24), 8);
  }

  test_support::TemporaryFolder folder_{"duplane-allocator"};
  uint32_t sector_ = 0;
  uint32_t blocks_ = 0;
  uint32_t block_ = 0;
  std::string path_;
};

TEST_F(FileAllocatorTest, ANewFileHasItsHeaderAndFirstSegment) {
  FileAllocator allocator;
  char user[] = "owner data";
  ASSERT_EQ(allocator.Open(path_, block_, user, sizeof user, true), 0);
  EXPECT_EQ(allocator.blocks_per_segment(), blocks_);
  const std::vector<uint8_t> header = HeaderSector();
  ASSERT_EQ(header.size(), sector_);
  // The checksum sits in bytes 0 to 3 and covers bytes 4 to 511, even where the sector is larger
  // than 512 bytes.
  EXPECT_EQ(At<uint32_t>(header, 0), Crc32(&header[4], 508));
  EXPECT_EQ(header[4], 1);
  EXPECT_EQ(std::memcmp(&header[5], "FAS", 3), 0);
  EXPECT_EQ(At<uint32_t>(header, 8), block_);
  EXPECT_EQ(At<uint32_t>(header, 12), sector_);
  EXPECT_EQ(At<int64_t>(header, 16), SegmentOffset(0));  // segment 0 heads the free list
  // This is the place just past segment 0, where the next segment goes.
  EXPECT_EQ(At<int64_t>(header, 24), SegmentOffset(1));
  EXPECT_EQ(std::memcmp(&header[64], user, sizeof user), 0);
  EXPECT_EQ(SegmentBitmap(0), ~uint64_t{0});
  EXPECT_EQ(allocator.Close(), 0);

  // The buffer starts out zeroed, so a match shows that opening an existing file copies the stored
  // user data out to the caller.
  char back[sizeof user] = {};
  ASSERT_EQ(allocator.Open(path_, block_, back, sizeof back, false), 0);
  EXPECT_STREQ(back, user);
}

TEST_F(FileAllocatorTest, AFullSegmentMakesTheNextAllocationAppendAndLinkOne) {
  FileAllocator allocator;
  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, true), 0);
  std::vector<void*> blocks;
  for (uint32_t j = 0; j < blocks_; ++j) {
    void* block = allocator.Allocate(0);
    ASSERT_NE(block, nullptr);
    int64_t offset = 0;
    ASSERT_EQ(allocator.OffsetOf(block, &offset), 0);
    EXPECT_EQ(offset, BlockOffset(0, static_cast<int>(j)));
    blocks.push_back(block);
  }
  // Each allocation clears one bit on disk at once. With 7 blocks per segment, 57 of the 64 bits
  // are left.
  EXPECT_EQ(std::popcount(SegmentBitmap(0)), static_cast<int>(64 - blocks_));
  void* next = allocator.Allocate(0);
  ASSERT_NE(next, nullptr);
  int64_t offset = 0;
  ASSERT_EQ(allocator.OffsetOf(next, &offset), 0);
  EXPECT_EQ(offset, BlockOffset(1, 0));
  EXPECT_EQ(At<int64_t>(HeaderSector(), 16), SegmentOffset(1));
  // The full segment 0 left the list before segment 1 was linked.
  EXPECT_EQ(At<int64_t>(FileBytes(path_, SegmentOffset(1), 24), 16), -1);

  // Freeing in the segment that is not full rewrites only its segment header.
  const std::vector<uint8_t> header_before = HeaderSector();
  ASSERT_EQ(allocator.Free(next), 0);
  EXPECT_EQ(SegmentBitmap(1), ~uint64_t{0});
  EXPECT_EQ(HeaderSector(), header_before);
  // Freeing in the full segment puts it back at the head of the list.
  ASSERT_EQ(allocator.Free(blocks[3]), 0);
  EXPECT_EQ(At<int64_t>(HeaderSector(), 16), SegmentOffset(0));
  // The shift binds tighter than the mask, so this picks out bit 3, the block just freed.
  EXPECT_EQ(SegmentBitmap(0) >> 3 & 1, 1u);
  // The answer is 0 for an allocated block and -1 for a free one, with errno telling a free block
  // from a bad offset.
  EXPECT_EQ(allocator.IsAllocated(BlockOffset(0, 3)), -1);
  EXPECT_EQ(errno, errno_value::kNoEntry);
  EXPECT_EQ(allocator.IsAllocated(BlockOffset(0, 2)), 0);
  // Cleared first, since errno still holds the same value from the check on block 3 and would hide
  // a second Free that did not set it.
  errno = 0;
  EXPECT_EQ(allocator.Free(blocks[3]), -1);
  EXPECT_EQ(errno, errno_value::kNoEntry);
}

TEST_F(FileAllocatorTest, AReopenedFileSkipsAFullSegmentAtTheHeadOfTheList) {
  {
    FileAllocator allocator;
    ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, true), 0);
    // Stops exactly at a full segment: it is the next allocation, not the one that fills the
    // segment, that takes it off the list.
    for (uint32_t j = 0; j < blocks_; ++j) ASSERT_NE(allocator.Allocate(0), nullptr);
    // The head still names the full segment 0 on disk.
    EXPECT_EQ(At<int64_t>(HeaderSector(), 16), SegmentOffset(0));
  }
  FileAllocator allocator;
  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, false), 0);
  void* block = allocator.Allocate(0);
  ASSERT_NE(block, nullptr);
  int64_t offset = 0;
  ASSERT_EQ(allocator.OffsetOf(block, &offset), 0);
  EXPECT_EQ(offset, BlockOffset(1, 0));
  for (uint32_t j = 0; j < blocks_; ++j) EXPECT_EQ(allocator.IsAllocated(BlockOffset(0, j)), 0);
}

TEST_F(FileAllocatorTest, LoadsUnloadsAndWritesBlocks) {
  FileAllocator allocator;
  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, true), 0);
  auto* block = static_cast<uint8_t*>(allocator.Allocate(0));
  ASSERT_NE(block, nullptr);
  int64_t offset = 0;
  ASSERT_EQ(allocator.OffsetOf(block, &offset), 0);
  std::memset(block, 0xAB, block_);
  ASSERT_EQ(allocator.Write(block, block_), 0);
  void* loaded = nullptr;
  ASSERT_EQ(allocator.Load(offset, &loaded), 0);
  EXPECT_EQ(loaded, block);  // loaded already: the same memory

  std::memset(block, 0xCD, block_);  // changed, not written
  ASSERT_EQ(allocator.Unload(offset), 0);
  ASSERT_EQ(allocator.Load(offset, &loaded), 0);
  EXPECT_EQ(static_cast<uint8_t*>(loaded)[block_ - 1], 0xAB);  // read anew from the file
  // The neighbouring block was never loaded, so there is nothing to unload.
  EXPECT_EQ(allocator.Unload(offset + block_), -1);

  struct Case {
    int64_t offset;
    int error;
  };
  // The other offsets are one inside a block, the file header, a segment header, a place past the
  // only segment and a negative one.
  const Case refused[] = {{BlockOffset(0, 1), errno_value::kInvalid},  // a free block
                          {offset + 1, errno_value::kInvalid},
                          {0, errno_value::kInvalid},
                          {SegmentOffset(0), errno_value::kInvalid},
                          {SegmentOffset(5), errno_value::kInvalid},
                          {-4096, errno_value::kInvalid}};
  for (const Case& c : refused) {
    errno = 0;
    EXPECT_EQ(allocator.Load(c.offset, &loaded), -1) << c.offset;
    EXPECT_EQ(errno, c.error) << c.offset;
  }
  EXPECT_EQ(allocator.AllocateArray(2, 2, 0), nullptr);
  EXPECT_EQ(errno, errno_value::kNotImplemented);
  // The pointer is to a local variable, not to a block that the allocator handed out.
  EXPECT_EQ(allocator.Write(&offset, 8), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);

  // Closing writes nothing; the blocks stay allocated.
  ASSERT_EQ(allocator.Close(), 0);
  errno = 0;
  EXPECT_EQ(allocator.Allocate(0), nullptr);
  EXPECT_EQ(errno, errno_value::kBadFile);
  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, false), 0);
  EXPECT_EQ(allocator.IsAllocated(offset), 0);
  ASSERT_EQ(allocator.Load(offset, &loaded), 0);
  EXPECT_EQ(static_cast<uint8_t*>(loaded)[0], 0xAB);

  ASSERT_EQ(allocator.DeleteBackingFile(), 0);
  EXPECT_FALSE(allocator.is_open());
  EXPECT_TRUE(FileBytes(path_, 0, 1).empty());
}

TEST_F(FileAllocatorTest, RefusesBadArgumentsAndDamagedFiles) {
  FileAllocator allocator;
  // User data starts at byte 64 and the checked part of the header ends at byte 511, which leaves
  // 448 bytes, so 449 is one too many.
  char user[449] = {};
  struct Case {
    const char* name;
    std::string path;
    uint32_t block;
    size_t user_length;
  };
  const Case cases[] = {{"block size", path_, block_ + 1, 0},
                        {"no block size", path_, 0, 0},
                        {"user data", path_, block_, 449},
                        {"no path", "", block_, 0},
                        {"unmapped drive", "Q:\\map.lvcbm", block_, 0}};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(allocator.Open(c.path, c.block, user, c.user_length, true), -1) << c.name;
    EXPECT_EQ(errno, errno_value::kInvalid) << c.name;
  }
  errno = 0;
  // Also shows that the refused calls above, though asked to create, left no file at this path.
  EXPECT_EQ(allocator.Open(path_, block_, nullptr, 0, false), -1);  // no file yet
  EXPECT_EQ(errno, errno_value::kNoEntry);

  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, true), 0);
  allocator.Close();
  {
    // One flipped bit in the header sector's checked bytes.
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 300 lies within the range that the header checksum covers.
    file.seekp(300);
    file.put('\x01');
  }
  EXPECT_EQ(allocator.Open(path_, block_, nullptr, 0, false), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_FALSE(allocator.is_open());

  // Creating over an existing file starts it afresh, so damage from one step does not reach the
  // next.
  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, true), 0);
  allocator.Close();
  {
    // A damaged segment header is refused when it is read.
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 40 is past the bitmap and the link, so only the checksum can give the damage away. Open
    // fails already, as it reads the segment at the head of the list.
    file.seekp(SegmentOffset(0) + 40);
    file.put('\x01');
  }
  EXPECT_EQ(allocator.Open(path_, block_, nullptr, 0, false), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  // A free list that turns back on itself: segment 0, full, names itself as the next.
  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, true), 0);
  // The segment has to be full: Open then looks past it along the list, and the link leads back to
  // the same segment.
  for (uint32_t j = 0; j < blocks_; ++j) ASSERT_NE(allocator.Allocate(0), nullptr);
  allocator.Close();
  {
    std::vector<uint8_t> segment = FileBytes(path_, SegmentOffset(0), sector_);
    const int64_t self = SegmentOffset(0);
    std::memcpy(&segment[16], &self, 8);
    // A segment checksum covers its whole sector after the first 4 bytes. It is computed anew so
    // that the loop, not a wrong checksum, is what gets refused.
    const uint32_t crc = Crc32(&segment[4], sector_ - 4);
    std::memcpy(&segment[0], &crc, 4);
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(SegmentOffset(0));
    file.write(reinterpret_cast<const char*>(segment.data()), sector_);
  }
  EXPECT_EQ(allocator.Open(path_, block_, nullptr, 0, false), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  // Another block size than the file's.
  ASSERT_EQ(allocator.Open(path_, block_, nullptr, 0, true), 0);
  allocator.Close();
  // Twice the block size is still a multiple of the sector, so it is the size stored in the file
  // that rules it out.
  EXPECT_EQ(allocator.Open(path_, 2 * block_, nullptr, 0, false), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

}  // namespace
}  // namespace duplane
