/*
 * Checks the layers of a paged file from the bottom up: the allocator header, the segments that
 * track free blocks, array growth, the default allocator, bit runs, and B-tree nodes that live in
 * pages. Headers are built byte by byte, so the tests fix the on-disk offsets as well as the
 * behaviour. The node tests use an in-memory allocator that gives blocks file offsets, so a page
 * can be made by one node and loaded by another.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "mirror_plugin/runtime/allocator_pages.h"
#include "mirror_plugin/runtime/bit_range.h"
#include "mirror_plugin/runtime/crc32.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/growable_array.h"
#include "mirror_plugin/runtime/lv_btree.h"
#include "mirror_plugin/runtime/page_allocator.h"
#include "mirror_plugin/runtime/page_memory.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"

namespace duplane {
namespace {

// Copying bytes avoids any alignment demand on `at` and keeps the machine's own byte order.
void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t Get32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

// Builds a header with the CRC in bytes 0 to 3, the version in byte 4, the signature in 5 to 7,
// the size at 8 and the unit at 12. The CRC covers everything from byte 4 on, so it is written
// last. `signature` needs at least three characters.
std::vector<uint8_t> Header(uint8_t version, const char* signature, uint32_t size, uint32_t unit) {
  std::vector<uint8_t> header(kAllocatorHeaderSize, 0);
  header[4] = version;
  std::memcpy(&header[5], signature, 3);
  Put32(&header[8], size);
  Put32(&header[12], unit);
  header[100] = 0x5A;  // the allocator's own bytes are covered too
  Put32(&header[0], Crc32(&header[4], kAllocatorHeaderSize - 4));
  return header;
}

TEST(AllocatorHeaderTest, ChecksSignatureVersionSizesAndCrc) {
  struct Case {
    const char* name;
    std::vector<uint8_t> header;
    int result;
  };
  std::vector<uint8_t> corrupted = Header(1, "FAS", 8192, 4096);
  // The byte changes after the CRC was computed and lies in the covered range, so only the CRC
  // check can catch it.
  corrupted[200] ^= 1;
  const Case cases[] = {
      {"valid", Header(1, "FAS", 8192, 4096), 0},
      {"version 0", Header(0, "FAS", 4096, 4096), 0},
      {"another unit size", Header(1, "FAS", 16384, 8192), 1},
      {"size not a multiple", Header(1, "FAS", 6000, 4096), -1},
      {"zero unit", Header(1, "FAS", 4096, 0), -1},
      {"zero size", Header(1, "FAS", 0, 4096), -1},
      {"version 2", Header(2, "FAS", 8192, 4096), -1},
      {"signature", Header(1, "FAX", 8192, 4096), -1},
      {"crc", corrupted, -1},
  };
  for (const Case& c : cases) {
    // The second argument is the unit the caller expects. A sound header with another unit gives
    // 1, kept apart from -1 for a broken one.
    EXPECT_EQ(CheckAllocatorHeader(c.header.data(), 4096), c.result) << c.name;
  }
}

// A segment whose header sector of `size` bytes starts with `bitmap` free.
std::unique_ptr<Segment> MakeSegment(uint64_t bitmap, uint32_t blocks, uint32_t size = 4096) {
  uint8_t* header = AllocatePageMemory(size);
  // The free bitmap sits at byte 8 of the header, and a set bit means a free block.
  std::memcpy(&header[8], &bitmap, 8);
  return std::make_unique<Segment>(header, size, 512, blocks);
}

class SegmentTest : public ::testing::Test {
 protected:
  // Only the addresses matter: they stand for loaded blocks, and the values are not used.
  int objects_[4] = {};
};

TEST_F(SegmentTest, TakesTheLowestFreeBlockOrTheOneAsked) {
  auto segment = MakeSegment(0b1111'1000, 8);  // blocks 3 to 7 free
  int32_t slot = -1;
  // A slot of -1 asks for any free block. The lowest set bit of 1111'1000 is 3; it is cleared and
  // written back to `slot`.
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[0]), 0);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(segment->FreeBitmap(), 0b1111'0000u);

  slot = 6;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[1]), 0);
  EXPECT_EQ(segment->AddressOf(6), &objects_[1]);
  EXPECT_EQ(segment->IndexOf(&objects_[0]), 3);

  slot = 6;
  errno = 0;
  // Block 6 already has an object, so the call returns 1 rather than -1 and the new object is not
  // registered.
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[2]), 1);
  EXPECT_EQ(errno, errno_value::kExists);
  EXPECT_EQ(segment->IndexOf(&objects_[2]), -1);

  // A block allocated in the file but not loaded yet (its bit clear) is registered when asked.
  slot = 1;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[3]), 0);
  EXPECT_EQ(segment->AddressOf(1), &objects_[3]);

  // With 8 blocks the valid indexes are 0 to 7, so 8 is out of range.
  slot = 8;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[2]), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST_F(SegmentTest, ReleasingMarksTheBlockFreeAndRenewsTheCrc) {
  auto segment = MakeSegment(0b11, 2);
  int32_t slot = -1;
  ASSERT_EQ(segment->TakeBlock(&slot, &objects_[0]), 0);
  // The assignment inside the call resets `slot`, which the previous call had set to the block it
  // took.
  ASSERT_EQ(segment->TakeBlock(&(slot = -1), &objects_[1]), 0);
  // Both bits are clear by now, so a request for any block finds no space.
  EXPECT_EQ(segment->TakeBlock(&(slot = -1), &objects_[2]), -1);
  EXPECT_EQ(errno, errno_value::kNoSpace);

  // With true, bit 0 is set again and the CRC over the 4092 bytes after the CRC field is renewed.
  // The object is also unregistered, which is why releasing it again below finds no entry.
  EXPECT_EQ(segment->ReleaseBlock(&objects_[0], true), 0);
  EXPECT_EQ(segment->FreeBitmap(), 0b01u);
  EXPECT_EQ(Get32(segment->header()), Crc32(segment->header() + 4, 4092));
  EXPECT_TRUE(segment->ChecksumMatches());
  EXPECT_EQ(segment->AddressOf(0), nullptr);
  EXPECT_EQ(errno, errno_value::kNoEntry);
  // Released without marking: the block stays allocated.
  EXPECT_EQ(segment->ReleaseBlock(&objects_[1], false), 0);
  EXPECT_EQ(segment->FreeBitmap(), 0b01u);

  EXPECT_EQ(segment->ReleaseBlock(&objects_[0], true), -1);
  EXPECT_EQ(errno, errno_value::kNoEntry);
  // A null object is an invalid argument, unlike an unknown object, which is a missing entry.
  EXPECT_EQ(segment->ReleaseBlock(nullptr, true), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(segment->AddressOf(64), nullptr);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST_F(SegmentTest, FullWhenNoBlockBelowTheCountIsFree) {
  // The allocator keeps the bits from the block count up to 63 set.
  EXPECT_TRUE(MakeSegment(~uint64_t{0} << 4, 4)->IsFull());
  // With the shift by 3, bit 3 is set and block 3 of 0 to 3 is free. With the shift by 4, only
  // bits past the count are set, and they must not count as free blocks.
  EXPECT_FALSE(MakeSegment(~uint64_t{0} << 3, 4)->IsFull());
  auto segment = MakeSegment(0, 4);
  segment->SetNextFree(-1);
  EXPECT_EQ(segment->NextFree(), -1);
  // The value needs more than 32 bits, so a narrower field would cut it.
  segment->SetNextFree(0x123456789);
  EXPECT_EQ(segment->NextFree(), 0x123456789);
  // SetNextFree does not renew the CRC, unlike a release that marks the block free.
  EXPECT_FALSE(segment->ChecksumMatches());
}

TEST(ArrayCapacityTest, DoublesToSixtyFourKilobytesThenGrowsLinearly) {
  struct Case {
    size_t needed;
    size_t next;
    size_t first;
  };
  // Next is always above `needed`, while First may equal it: 64 gives 128 and 64. Past 65536 the
  // step is a fixed 65536, so 131072 goes to 196608 and not to 262144.
  const Case cases[] = {{0, 64, 64},
                        {63, 64, 64},
                        {64, 128, 64},
                        {65, 128, 128},
                        {65536, 131072, 65536},
                        {70000, 131072, 131072},
                        {131072, 196608, 131072}};
  for (const Case& c : cases) {
    EXPECT_EQ(NextArrayCapacity(c.needed), c.next) << c.needed;
    EXPECT_EQ(FirstArrayCapacity(c.needed), c.first) << c.needed;
  }
}

TEST(GrowableArrayTest, InsertsMovingTheTailAndRefusesAGap) {
  GrowableArray<int> array;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(array.Append(i));
  ASSERT_TRUE(array.Insert(1, -1));
  EXPECT_EQ(array[0], 0);
  EXPECT_EQ(array[1], -1);
  EXPECT_EQ(array[2], 1);
  EXPECT_EQ(array.size(), 101u);
  // The array has 101 items, so inserting at 200 would leave places without a value.
  EXPECT_FALSE(array.Insert(200, 5));
  EXPECT_EQ(errno, errno_value::kInvalid);
  array.Remove(1);
  EXPECT_EQ(array[1], 1);
}

TEST(DefaultAllocatorTest, FillsAndRefusesZero) {
  PageAllocator& allocator = DefaultAllocator();
  EXPECT_EQ(&allocator, &DefaultAllocator());
  auto* block = static_cast<uint8_t*>(allocator.AllocateFilled(16, 0xFF));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0xFF);
  allocator.Free(block);
  errno = 0;
  // A request for zero bytes gives null but is not an error, so errno stays untouched.
  EXPECT_EQ(allocator.Allocate(0), nullptr);
  EXPECT_EQ(errno, 0);
  // The product of count and item size overflows size_t. It must be refused, because a wrapped
  // product would yield a block that is too small.
  EXPECT_EQ(allocator.AllocateArray(SIZE_MAX / 2, 4, 0), nullptr);
  EXPECT_EQ(errno, errno_value::kNoMemory);
}

TEST(FillBitRangeTest, SetsAndClearsRunsAcrossBytes) {
  struct Case {
    std::vector<uint8_t> before;
    uint64_t first;
    uint64_t count;
    int value;
    std::vector<uint8_t> after;
  };
  // Bits are numbered from the lowest bit of each byte. In the first case bits 3 to 12 are set: 3
  // to 7 of byte 0 give 0xF8, and 0 to 4 of byte 1 give 0x1F.
  const Case cases[] = {
      {{0x00, 0x00}, 3, 10, 1, {0xF8, 0x1F}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 20, 0, {0x0F, 0x00, 0x00, 0xFF}},
      {{0x00}, 2, 3, 1, {0x1C}},
      {{0x81}, 1, 6, 1, {0xFF}},
      {{0x55}, 0, 0, 1, {0x55}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bitmap = c.before;
    FillBitRange(bitmap.data(), c.first, c.count, c.value);
    EXPECT_EQ(bitmap, c.after) << c.first << "+" << c.count;
  }
}

// Blocks in memory with file offsets, as an allocator file gives them.
class NumberedBlocks final : public PageAllocator {
 public:
  void* Allocate(size_t size) override {
    // Growing the outer vector moves the inner ones without moving their bytes, so block pointers
    // given out earlier stay valid.
    blocks_.emplace_back(size, 0);
    live_++;
    return blocks_.back().data();
  }
  // Only the count goes down. The bytes stay, so a released page can still be loaded by its
  // offset.
  int Free(void*) override {
    live_--;
    return 0;
  }
  int OffsetOf(const void* block, int64_t* offset) override {
    // Block i has offset 4096 * (i + 1), so the first is at 4096 and no block is at 0.
    for (size_t i = 0; i < blocks_.size(); ++i) {
      if (blocks_[i].data() == block) {
        *offset = static_cast<int64_t>(4096 * (i + 1));
        return 0;
      }
    }
    return FailWith(errno_value::kNoEntry);
  }
  int Load(int64_t offset, void** block) override {
    // The inverse of OffsetOf: 8192 / 4096 - 1 gives block 1. Unaligned offsets are refused, as
    // are those outside the blocks made so far.
    const int64_t index = offset / 4096 - 1;
    if (offset % 4096 != 0 || index < 0 || static_cast<size_t>(index) >= blocks_.size()) {
      return FailWith(errno_value::kNoEntry);
    }
    live_++;
    *block = blocks_[index].data();
    return 0;
  }
  int Unload(int64_t) override {
    live_--;
    return 0;
  }
  // Allocate and Load raise it, Free and Unload lower it, so 0 means every page was given back.
  int live_ = 0;

 private:
  std::vector<std::vector<uint8_t>> blocks_;
};

TEST(BTreeNodeTest, CreatesAPageWithItsHeader) {
  NumberedBlocks blocks;
  // An offset of -1 makes a node without a page; CreatePage must follow before the header is read.
  auto node = BtreeNode::Make(&blocks, -1);
  ASSERT_TRUE(node);
  ASSERT_EQ(node->CreatePage(4096, 10, kNodeLeaf, 3, -1, 0x1122334455667788ll), 0);
  EXPECT_TRUE(node->dirty());
  const NodeHeader* header = node->header();
  EXPECT_EQ(header->page_size, 4096u);
  EXPECT_EQ(header->degree, 10u);
  EXPECT_EQ(header->key_count, 3u);
  EXPECT_EQ(header->flags, kNodeLeaf);
  EXPECT_EQ(header->first_child, -1);
  EXPECT_EQ(header->next_sibling, 0x1122334455667788ll);
  EXPECT_EQ(node->file_offset(), 4096);
  EXPECT_TRUE(node->leaf());
  EXPECT_FALSE(node->root());
  node->ReleasePage(true);
  EXPECT_EQ(blocks.live_, 0);
  EXPECT_EQ(node->data(), nullptr);
}

TEST(BTreeNodeTest, LoadsPagesByOffsetAndRefusesASecondPage) {
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger installed(&logger);
  NumberedBlocks blocks;
  int64_t offset = -1;
  {
    auto made = BtreeNode::Make(&blocks, -1);
    ASSERT_EQ(made->CreatePage(256, 5, kNodeRoot, 0, 8192, -1), 0);
    offset = made->file_offset();
    // The node already holds a page. Replacing it would lose the first one, so the call fails and
    // logs an assertion.
    EXPECT_EQ(made->CreatePage(256, 5, 0, 0, -1, -1), -1);
  }
  // The first node is gone, so the degree and the root flag can only come from the page's stored
  // bytes. A page just loaded is not dirty.
  auto loaded = BtreeNode::Make(&blocks, offset);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->file_offset(), offset);
  EXPECT_EQ(loaded->degree(), 5u);
  EXPECT_TRUE(loaded->root());
  EXPECT_FALSE(loaded->dirty());
  EXPECT_EQ(loaded->LoadPage(offset), -1);

  errno = 0;
  EXPECT_FALSE(BtreeNode::Make(&blocks, 42 * 4096));
  EXPECT_EQ(errno, errno_value::kInvalid);  // a missing page is refused as invalid
  // One message comes from the second CreatePage and one from the LoadPage on a node that has a
  // page. The missing page logs nothing.
  EXPECT_EQ(logger.Messages(),
            (std::vector<std::string>{"[0] assertion failed: lv_btree:66 (!data_)\r\n",
                                      "[0] assertion failed: lv_btree:136 (!data_)\r\n"}));
}

TEST(BTreeNodeTest, HeapPagesHaveNoOffsets) {
  // A null allocator selects the default one, whose blocks have no place in a file, so the offset
  // stays -1.
  auto node = BtreeNode::Make(nullptr, -1);
  ASSERT_EQ(node->CreatePage(128, 2, kNodeRoot | kNodeLeaf, 0, -1, -1), 0);
  EXPECT_EQ(node->file_offset(), -1);
  EXPECT_EQ(node->allocator(), &DefaultAllocator());
  node->ReleasePage(false);  // a heap page is freed either way
  EXPECT_EQ(node->data(), nullptr);
}

}  // namespace
}  // namespace duplane
