#include "mirror_plugin/tracker/btree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/tracker/file_allocator.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

constexpr uint32_t kMiB = 1048576;

// Every entry of the tree, in order.
std::vector<LeafEntry> All(Btree& tree) {
  GrowableArray<LeafEntry> found;
  EXPECT_EQ(tree.Query({0, ~uint64_t{0}}, found), 0);
  return std::vector<LeafEntry>(found.begin(), found.end());
}

class BtreeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(allocator_.Open(path_, kMiB, nullptr, 0, true), 0); }
  NodeHeader HeaderAt(int64_t offset) {
    void* block = nullptr;
    EXPECT_EQ(allocator_.Load(offset, &block), 0);
    NodeHeader header{};
    if (block != nullptr) std::memcpy(&header, block, sizeof header);
    return header;
  }

  // A tree of degree 2 with the entries 0, 10, 20, ... flushed to the file: its root's offset.
  int64_t FlushedTree(uint64_t entries) {
    Btree tree;
    EXPECT_EQ(tree.Create(2, &allocator_), 0);
    for (uint64_t i = 0; i < entries; ++i) EXPECT_GE(tree.Insert({i * 10, 1}, i, 0), 0);
    EXPECT_EQ(tree.Flush(), 0);
    return tree.RootOffset();
  }

  test_support::TemporaryFolder folder_{"duplane-btree"};
  std::string path_ = folder_.Path("map.lvcbm");
  FileAllocator allocator_;
};

TEST_F(BtreeFileTest, TheEntryAfterAFullRootLeafSplitsItUnderANewRoot) {
  Btree tree;
  ASSERT_EQ(tree.Create(kMappingTreeDegree, &allocator_), 0);
  const int64_t first_root = tree.RootOffset();
  ASSERT_NE(first_root, -1);
  EXPECT_EQ(HeaderAt(first_root).flags, kNodeRoot | kNodeLeaf);
  for (uint64_t i = 0; i < 2 * kMappingTreeDegree; ++i) {
    ASSERT_EQ(tree.Insert({i * 10, 5}, i, 5 * 512), 0) << i;
  }
  EXPECT_EQ(tree.RootOffset(), first_root);
  ASSERT_EQ(tree.Insert({2 * kMappingTreeDegree * 10, 5}, 0, 0), 1);  // the 32767th
  const int64_t root = tree.RootOffset();
  ASSERT_NE(root, first_root);
  ASSERT_EQ(tree.Flush(), 0);
  const NodeHeader top = HeaderAt(root);
  EXPECT_EQ(top.flags, kNodeRoot);
  EXPECT_EQ(top.key_count, 1u);
  EXPECT_EQ(top.first_child, first_root);
  const NodeHeader left = HeaderAt(first_root);
  EXPECT_EQ(left.flags, kNodeLeaf);
  EXPECT_EQ(left.key_count, 16383u);
  const NodeHeader right = HeaderAt(left.next_sibling);
  EXPECT_EQ(right.key_count, 16384u);
  EXPECT_EQ(right.next_sibling, -1);
  EXPECT_EQ(All(tree).size(), 32767u);
}

TEST_F(BtreeFileTest, QueriesReachOverLeavesAndAnEmptyTreeAnswersNothing) {
  Btree tree;
  ASSERT_EQ(tree.Create(2, &allocator_), 0);
  GrowableArray<LeafEntry> found;
  EXPECT_EQ(tree.Query({0, 100}, found), 0);
  EXPECT_TRUE(found.empty());
  for (uint64_t i = 0; i < 20; ++i) ASSERT_GE(tree.Insert({i * 10, 10}, i, 0), 0);
  // Sectors 35 to 64 overlap the entries starting at 30, 40, 50 and 60, held by two leaves or more.
  ASSERT_EQ(tree.Query({35, 30}, found), 0);
  ASSERT_EQ(found.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(found[i].first_lba, 30 + 10 * i);
  found.Clear();
  ASSERT_EQ(tree.Query({1000, 5}, found), 0);
  EXPECT_TRUE(found.empty());
}

TEST_F(BtreeFileTest, RemovalBorrowsMergesAndCollapsesTheRoot) {
  Btree tree;
  ASSERT_EQ(tree.Create(2, &allocator_), 0);
  // Five entries: the root leaf (full at 4) splits into leaves of 2 and 3.
  for (uint64_t i = 0; i < 5; ++i) ASSERT_GE(tree.Insert({i * 10, 1}, i, 0), 0);
  const int64_t root = tree.RootOffset();
  const NodeHeader top = HeaderAt(root);
  ASSERT_EQ(top.flags, kNodeRoot);
  const int64_t left = top.first_child;
  const int64_t right = HeaderAt(left).next_sibling;
  ASSERT_EQ(HeaderAt(left).key_count, 2u);
  ASSERT_EQ(HeaderAt(right).key_count, 3u);

  // The left leaf is at its minimum: it borrows from the richer right one.
  ASSERT_EQ(tree.Remove({0, 1}), 1);
  EXPECT_EQ(HeaderAt(left).key_count, 2u);
  EXPECT_EQ(HeaderAt(right).key_count, 2u);
  EXPECT_EQ(tree.RootOffset(), root);

  // Both at their minimum now: they merge, the right block is freed and the root, left without
  // a separator, gives way to its only child.
  ASSERT_EQ(tree.Remove({20, 1}), 1);
  EXPECT_EQ(tree.RootOffset(), left);
  EXPECT_EQ(HeaderAt(left).flags, kNodeRoot | kNodeLeaf);
  EXPECT_EQ(allocator_.IsAllocated(right), -1);
  EXPECT_EQ(allocator_.IsAllocated(root), -1);
  const std::vector<LeafEntry> rest = All(tree);
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0].first_lba, 10u);
  EXPECT_EQ(rest[2].first_lba, 40u);

  errno = 0;
  EXPECT_EQ(tree.Remove({20, 1}), -1);
  EXPECT_EQ(errno, errno_value::kNoEntry);
  // A key that overlaps an entry removes it.
  EXPECT_EQ(tree.Remove({5, 10}), 0);
  EXPECT_EQ(All(tree).size(), 2u);
}

TEST_F(BtreeFileTest, ReopeningAtTheStoredRootShowsTheLastFlush) {
  int64_t root = -1;
  {
    Btree tree;
    ASSERT_EQ(tree.Create(3, &allocator_), 0);
    for (uint64_t i = 0; i < 40; ++i) ASSERT_GE(tree.Insert({i * 4, 2}, i * 1000, i), 0);
    ASSERT_EQ(tree.Flush(), 0);
    root = tree.RootOffset();
    for (uint64_t i = 40; i < 60; ++i) ASSERT_GE(tree.Insert({i * 4, 2}, 0, 0), 0);
    tree.Close();  // the changes after the flush are dropped
  }
  allocator_.Close();
  FileAllocator reopened;
  ASSERT_EQ(reopened.Open(path_, kMiB, nullptr, 0, false), 0);
  Btree tree;
  ASSERT_EQ(tree.Open(&reopened, root), 0);
  const std::vector<LeafEntry> entries = All(tree);
  ASSERT_EQ(entries.size(), 40u);
  for (uint64_t i = 0; i < 40; ++i) {
    EXPECT_EQ(entries[i].first_lba, i * 4);
    EXPECT_EQ(entries[i].value0, i * 1000);
    EXPECT_EQ(entries[i].value1, i);
  }
  errno = 0;
  EXPECT_EQ(tree.Open(&reopened, -1), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

TEST_F(BtreeFileTest, NodesThatDoNotFitTheTreeAreRefused) {
  const int64_t root = FlushedTree(5);
  const int64_t leaf = HeaderAt(root).first_child;
  allocator_.Close();
  struct Case {
    const char* name;
    int64_t offset;
    size_t field;  // byte offset in the node page
    int64_t value;
    size_t width;
  };
  const Case cases[] = {
      {"keys beyond capacity", leaf, 8, 5, 4},
      {"next sibling outside the file", leaf, 24, 1ll << 40, 8},
      {"child outside the file", root, 32 + 16, 12345, 8},
      {"first child of a leaf", leaf, 16, root, 8},
      {"unknown flags", leaf, 12, 0x12, 4},
      {"overlapping entries", leaf, 32 + 32, 0, 8},
      {"another degree", leaf, 4, 3, 4},
      // Merging a child with itself freed it under its parent: a removal crashed the reader.
      {"one child named twice", root, 32 + 16, leaf, 8},
  };
  for (const Case& c : cases) {
    const std::string copy = folder_.Path(std::string("copy-") + std::to_string(&c - cases));
    std::filesystem::copy_file(path_, copy);
    {
      std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(c.offset + static_cast<int64_t>(c.field));
      file.write(reinterpret_cast<const char*>(&c.value), static_cast<std::streamsize>(c.width));
    }
    FileAllocator allocator;
    ASSERT_EQ(allocator.Open(copy, kMiB, nullptr, 0, false), 0) << c.name;
    // Refused when the root is read, or when the walk meets the node.
    Btree tree;
    GrowableArray<LeafEntry> found;
    errno = 0;
    EXPECT_TRUE(tree.Open(&allocator, root) == -1 || tree.Query({0, 100}, found) == -1) << c.name;
    EXPECT_EQ(errno, errno_value::kInvalid) << c.name;
  }
  // A root offset that names a leaf below the root is refused too.
  FileAllocator allocator;
  ASSERT_EQ(allocator.Open(path_, kMiB, nullptr, 0, false), 0);
  Btree tree;
  EXPECT_EQ(tree.Open(&allocator, leaf), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
}

// Leaves whose sibling links turn back through an empty leaf: each step past an empty leaf
// escapes the order check, so a query walked the loop without end (a mapping file read from a
// partner hung its reader).
TEST_F(BtreeFileTest, ASiblingChainThatTurnsBackIsRefused) {
  const int64_t root = FlushedTree(5);
  const int64_t left = HeaderAt(root).first_child;
  const int64_t right = HeaderAt(left).next_sibling;
  ASSERT_NE(right, -1);
  allocator_.Close();
  struct Case {
    const char* name;
    bool left_empty;
  };
  const Case cases[] = {{"through an empty right leaf", false}, {"through two empty leaves", true}};
  for (const Case& c : cases) {
    const std::string copy = folder_.Path(std::string("loop-") + std::to_string(&c - cases));
    std::filesystem::copy_file(path_, copy);
    {
      std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
      const uint32_t no_keys = 0;
      file.seekp(right + 8);
      file.write(reinterpret_cast<const char*>(&no_keys), sizeof no_keys);
      file.seekp(right + 24);
      file.write(reinterpret_cast<const char*>(&left), sizeof left);
      if (c.left_empty) {
        file.seekp(left + 8);
        file.write(reinterpret_cast<const char*>(&no_keys), sizeof no_keys);
      }
    }
    FileAllocator allocator;
    ASSERT_EQ(allocator.Open(copy, kMiB, nullptr, 0, false), 0) << c.name;
    Btree tree;
    ASSERT_EQ(tree.Open(&allocator, root), 0) << c.name;
    GrowableArray<LeafEntry> found;
    errno = 0;
    EXPECT_EQ(tree.Query({0, ~uint64_t{0}}, found), -1) << c.name;
    EXPECT_EQ(errno, errno_value::kInvalid) << c.name;
  }
}

// Every child link of a three-level tree pointed in turn at each node of it (a parent, a node
// of another level, a cousin): removals refuse the damage or walk around it, never merging into
// a node that frees a page still named elsewhere, which crashed the reader.
TEST_F(BtreeFileTest, LinksRewiredToAnyNodeNeverCrashARebalance) {
  constexpr uint64_t kEntries = 14;
  std::vector<int64_t> nodes;
  std::vector<int64_t> links;  // file offsets of the child fields
  const int64_t root = FlushedTree(kEntries);
  for (std::vector<int64_t> todo{root}; !todo.empty();) {
    const int64_t offset = todo.back();
    todo.pop_back();
    nodes.push_back(offset);
    const NodeHeader header = HeaderAt(offset);
    if ((header.flags & kNodeLeaf) != 0) continue;
    todo.push_back(header.first_child);
    links.push_back(offset + 16);
    void* block = nullptr;
    ASSERT_EQ(allocator_.Load(offset, &block), 0);
    for (uint32_t i = 0; i < header.key_count; ++i) {
      IndexEntry entry;
      std::memcpy(&entry, static_cast<uint8_t*>(block) + 32 + i * sizeof entry, sizeof entry);
      todo.push_back(entry.child);
      links.push_back(offset + 32 + i * static_cast<int64_t>(sizeof entry) + 16);
    }
  }
  ASSERT_GE(nodes.size(), 7u);  // a root, inner nodes and leaves
  allocator_.Close();
  const std::string copy = folder_.Path("rewired.lvcbm");
  int opened = 0;
  for (const int64_t link : links) {
    for (const int64_t target : nodes) {
      std::filesystem::copy_file(path_, copy, std::filesystem::copy_options::overwrite_existing);
      {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(link);
        file.write(reinterpret_cast<const char*>(&target), sizeof target);
      }
      FileAllocator allocator;
      ASSERT_EQ(allocator.Open(copy, kMiB, nullptr, 0, false), 0);
      Btree tree;
      if (tree.Open(&allocator, root) != 0) continue;
      ++opened;
      for (uint64_t i = 0; i < kEntries; ++i) tree.Remove({i * 10, 1});
    }
  }
  EXPECT_GT(opened, 0);
}

TEST(BtreeTest, RandomInsertsAndRemovalsKeepTheOrderOfAModel) {
  for (const uint32_t degree : {2u, 3u, 7u}) {
    Btree tree;
    ASSERT_EQ(tree.Create(degree, nullptr), 0);  // in the heap
    std::map<uint64_t, uint64_t> model;          // first LBA -> value
    std::mt19937_64 random(degree);
    for (int step = 0; step < 3000; ++step) {
      const uint64_t lba = random() % 400 * 8;
      if (random() % 3 != 0 && model.count(lba) == 0) {
        ASSERT_GE(tree.Insert({lba, 8}, lba * 3, 0), 0);
        model[lba] = lba * 3;
      } else {
        const int result = tree.Remove({lba, 8});
        ASSERT_EQ(result == -1, model.count(lba) == 0) << degree << " " << step;
        model.erase(lba);
      }
      if (step % 100 == 0 || step == 2999) {
        const std::vector<LeafEntry> entries = All(tree);
        ASSERT_EQ(entries.size(), model.size()) << degree << " " << step;
        auto expected = model.begin();
        for (const LeafEntry& e : entries) {
          ASSERT_EQ(e.first_lba, expected->first);
          ASSERT_EQ(e.value0, expected->second);
          ++expected;
        }
      }
    }
    errno = 0;
    EXPECT_EQ(tree.Flush(), -1);
    EXPECT_EQ(errno, errno_value::kNotImplemented);  // a heap tree has no file to go to
  }
}

TEST(BtreeTest, RefusesDegreesAndKeysItCannotHold) {
  Btree tree;
  errno = 0;
  EXPECT_EQ(tree.Create(16384, nullptr), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(tree.Create(1, nullptr), -1);
  GrowableArray<LeafEntry> found;
  EXPECT_EQ(tree.Query({0, 1}, found), -1);
  EXPECT_EQ(errno, errno_value::kFault);
  ASSERT_EQ(tree.Create(16383, nullptr), 0);
  EXPECT_EQ(tree.RootOffset(), -1);
  EXPECT_EQ(tree.Insert({5, 0}, 0, 0), -1);
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(tree.Insert({~uint64_t{0}, 2}, 0, 0), -1);  // wraps round
  EXPECT_EQ(tree.Close(), 0);
  EXPECT_EQ(tree.Insert({5, 1}, 0, 0), -1);
  EXPECT_EQ(errno, errno_value::kFault);
}

}  // namespace
}  // namespace duplane
