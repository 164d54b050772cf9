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

void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
uint32_t Get32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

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
    EXPECT_EQ(CheckAllocatorHeader(c.header.data(), 4096), c.result) << c.name;
  }
}

// A segment whose header sector of `size` bytes starts with `bitmap` free.
std::unique_ptr<Segment> MakeSegment(uint64_t bitmap, uint32_t blocks, uint32_t size = 4096) {
  uint8_t* header = AllocatePageMemory(size);
  std::memcpy(&header[8], &bitmap, 8);
  return std::make_unique<Segment>(header, size, 512, blocks);
}

class SegmentTest : public ::testing::Test {
 protected:
  int objects_[4] = {};
};

TEST_F(SegmentTest, TakesTheLowestFreeBlockOrTheOneAsked) {
  auto segment = MakeSegment(0b1111'1000, 8);  // blocks 3 to 7 free
  int32_t slot = -1;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[0]), 0);
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(segment->FreeBitmap(), 0b1111'0000u);

  slot = 6;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[1]), 0);
  EXPECT_EQ(segment->AddressOf(6), &objects_[1]);
  EXPECT_EQ(segment->IndexOf(&objects_[0]), 3);

  slot = 6;
  errno = 0;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[2]), 1);
  EXPECT_EQ(errno, errno_value::kExists);
  EXPECT_EQ(segment->IndexOf(&objects_[2]), -1);

  // A block allocated in the file but not loaded yet (its bit clear) is registered when asked.
  slot = 1;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[3]), 0);
  EXPECT_EQ(segment->AddressOf(1), &objects_[3]);

  slot = 8;
  EXPECT_EQ(segment->TakeBlock(&slot, &objects_[2]), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST_F(SegmentTest, ReleasingMarksTheBlockFreeAndRenewsTheCrc) {
  auto segment = MakeSegment(0b11, 2);
  int32_t slot = -1;
  ASSERT_EQ(segment->TakeBlock(&slot, &objects_[0]), 0);
  ASSERT_EQ(segment->TakeBlock(&(slot = -1), &objects_[1]), 0);
  EXPECT_EQ(segment->TakeBlock(&(slot = -1), &objects_[2]), -1);
  EXPECT_EQ(errno, errno_value::kNoSpace);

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
  EXPECT_EQ(segment->ReleaseBlock(nullptr, true), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(segment->AddressOf(64), nullptr);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST_F(SegmentTest, FullWhenNoBlockBelowTheCountIsFree) {
  // The allocator keeps the bits from the block count up to 63 set.
  EXPECT_TRUE(MakeSegment(~uint64_t{0} << 4, 4)->IsFull());
  EXPECT_FALSE(MakeSegment(~uint64_t{0} << 3, 4)->IsFull());
  auto segment = MakeSegment(0, 4);
  segment->SetNextFree(-1);
  EXPECT_EQ(segment->NextFree(), -1);
  segment->SetNextFree(0x123456789);
  EXPECT_EQ(segment->NextFree(), 0x123456789);
  EXPECT_FALSE(segment->ChecksumMatches());
}

TEST(ArrayCapacityTest, DoublesToSixtyFourKilobytesThenGrowsLinearly) {
  struct Case {
    size_t needed;
    size_t next;
    size_t first;
  };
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
  EXPECT_EQ(allocator.Allocate(0), nullptr);
  EXPECT_EQ(errno, 0);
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

// Pages in memory with numbers, as an allocator file gives them.
class NumberedStore final : public NodePageStore {
 public:
  uint8_t* AllocatePage(uint32_t size, int64_t* page) override {
    pages_.emplace_back(size, 0);
    *page = static_cast<int64_t>(pages_.size() - 1);
    live_++;
    return pages_.back().data();
  }
  uint8_t* LoadPage(int64_t page, uint32_t* size) override {
    if (page < 0 || static_cast<size_t>(page) >= pages_.size()) {
      errno = errno_value::kInvalid;
      return nullptr;
    }
    *size = static_cast<uint32_t>(pages_[page].size());
    live_++;
    return pages_[page].data();
  }
  void FreePage(uint8_t*, int64_t) override { live_--; }
  int live_ = 0;

 private:
  std::vector<std::vector<uint8_t>> pages_;
};

TEST(BTreeNodeTest, CreatesAPageWithItsHeaderAndChildren) {
  NumberedStore store;
  auto parent = BTreeNode::MakeNode(&store, -1, nullptr, nullptr);
  ASSERT_EQ(
      parent->CreateNodePage(4096, 10, kNewRootFlags & ~kNodeNoChildReferences, 20, 30, nullptr, 0),
      0);
  auto first = BTreeNode::MakeNode(&store, -1, nullptr, parent);
  auto second = BTreeNode::MakeNode(&store, -1, nullptr, parent);
  ASSERT_EQ(first->CreateNodePage(512, 1, 0, 2, 3, nullptr, 0), 0);
  ASSERT_EQ(second->CreateNodePage(512, 1, kNodeNoChildReferences, 2, 3, nullptr, 0), 0);

  auto node = BTreeNode::MakeNode(&store, -1, nullptr, parent);
  const BTreeNode::Ref children[] = {first, second};
  ASSERT_EQ(node->CreateNodePage(1024, 11, 0, 22, 0x1122334455667788ull, children, 2), 0);
  EXPECT_TRUE(node->dirty());
  const NodePageHeader* header = node->header();
  EXPECT_EQ(header->page_size, 1024u);
  EXPECT_EQ(header->value1, 11u);
  EXPECT_EQ(header->value2, 22u);
  EXPECT_EQ(header->flags, 0u);
  EXPECT_EQ(header->value, 0x1122334455667788ull);
  EXPECT_EQ(header->parent_page, parent->page_number());
  EXPECT_EQ(node->child_count(), 2u);

  EXPECT_EQ(node->FindChild(-1, 1), second);
  EXPECT_EQ(node->FindChild(first->page_number(), 0), first);
  errno = 0;
  EXPECT_EQ(node->FindChild(99, 0), nullptr);
  EXPECT_EQ(errno, errno_value::kNoChild);
  EXPECT_EQ(node->FindChild(-1, 2), nullptr);
  EXPECT_EQ(errno, errno_value::kNoChild);

  auto leaf = BTreeNode::MakeNode(&store, -1, nullptr, nullptr);
  ASSERT_EQ(leaf->CreateNodePage(512, 0, kNodeNoChildReferences, 0, 0, children, 2), 0);
  EXPECT_EQ(leaf->child_count(), 0u);
  EXPECT_EQ(leaf->header()->parent_page, -1);
}

TEST(BTreeNodeTest, LoadsNumberedPagesAndRefusesASecondPage) {
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger installed(&logger);
  NumberedStore store;
  int64_t page = -1;
  {
    auto made = BTreeNode::MakeNode(&store, -1, nullptr, nullptr);
    ASSERT_EQ(made->CreateNodePage(256, 5, 0, 6, 7, nullptr, 0), 0);
    page = made->page_number();
    EXPECT_EQ(made->CreateNodePage(256, 5, 0, 6, 7, nullptr, 0), -1);
  }
  auto loaded = BTreeNode::MakeNode(&store, page, nullptr, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->page_number(), page);
  EXPECT_EQ(loaded->header()->value1, 5u);
  EXPECT_FALSE(loaded->dirty());
  EXPECT_EQ(loaded->LoadNodePage(page), -1);

  errno = 0;
  EXPECT_EQ(BTreeNode::MakeNode(&store, 42, nullptr, nullptr), nullptr);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(logger.Messages(),
            (std::vector<std::string>{"[0] assertion failed: lv_btree:66 (!data_)\r\n",
                                      "[0] assertion failed: lv_btree:136 (!data_)\r\n"}));
}

TEST(BTreeNodeTest, MemoryPagesHaveNoNumbers) {
  auto node = BTreeNode::MakeNode(nullptr, -1, nullptr, nullptr);
  ASSERT_EQ(node->CreateNodePage(128, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(node->page_number(), -1);
  EXPECT_EQ(errno, errno_value::kNotImplemented);
}

}  // namespace
}  // namespace duplane
