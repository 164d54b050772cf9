// Btree: the ordered index of sector ranges behind each journal's region map. Every entry has a
// key (first LBA, sector count) and a 16-byte value; keys compare by their ranges (a lies before
// b when a's last sector is before b's first). A B+-tree: entries live in leaves; inner nodes
// hold separators (a copy of a key and the offset of the child to its right); the nodes of each
// level are chained left to right. Nodes are blocks of a PageAllocator: with a FileAllocator
// they live in the journal's mapping file and survive restarts (the owner keeps the root
// offset), with the heap allocator the tree lives in memory only.
//
// Every operation holds the tree's lock for its whole run, so one tree may be used from several
// threads. Results: 0 (or 1 where said) on success, -1 with errno: EFAULT (14) without a root,
// EINVAL, ENOMEM, ENOENT, ENOSYS (flush of a heap tree), or the allocator's error. Nodes read
// from a file are checked before use and refused with EINVAL when they do not fit the tree.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/growable_array.h"
#include "mirror_plugin/runtime/lv_btree.h"

namespace duplane {

inline constexpr uint32_t kMappingTreeDegree = 16383;

struct RangeKey {
  uint64_t first_lba;
  uint64_t sector_count;
};

class Btree {
 public:
  Btree() = default;
  ~Btree();
  Btree(const Btree&) = delete;
  Btree& operator=(const Btree&) = delete;

  // Makes an empty tree of degree t (2 to 16383; a leaf holds t to 2t entries, an inner node
  // t - 1 to 2t - 1 separators) in `allocator` (the heap when null): one root leaf.
  int Create(uint32_t degree, PageAllocator* allocator);
  // Attaches the tree whose root node is at `root_offset` of `allocator`.
  int Open(PageAllocator* allocator, int64_t root_offset);
  // The root's file offset; -1 without a root or in the heap.
  int64_t RootOffset();
  // Adds an entry (the key's sector count at least 1): 0, or 1 when nodes were split, which may
  // have moved the root.
  int Insert(const RangeKey& key, uint64_t value0, uint64_t value1);
  // Removes the entry that overlaps the key's range first: 0, or 1 when nodes were rebalanced or
  // the root changed; ENOENT when no entry overlaps it.
  int Remove(const RangeKey& key);
  // Appends every entry whose range overlaps the key's range to `results`, in key order.
  int Query(const RangeKey& key, GrowableArray<LeafEntry>& results);
  // Writes every changed node.
  int Flush();
  // Drops every node without writing it and forgets the allocator: 0.
  int Close();

 private:
  using Holder = BtreeNode::Holder;
  struct Step {
    Holder node;
    uint32_t slot;  // the child taken (inner nodes)
  };

  int CloseLocked();
  int64_t IdOf(const BtreeNode& node) const;
  // The node `id`, from the loaded nodes or read and checked; null (errno set) on failure.
  Holder NodeAt(int64_t id, bool expect_root);
  bool Acceptable(const BtreeNode& node, bool expect_root);
  bool Remember(const Holder& node);
  void Forget(BtreeNode& node);
  Holder NewNode(uint32_t flags, uint32_t key_count, int64_t first_child, int64_t next_sibling);
  int Descend(const RangeKey& key, std::vector<Step>* path);
  // Whether `node` is one of the steps of `path`.
  static bool OnPath(const std::vector<Step>& path, const BtreeNode& node);
  int SplitUpwards(std::vector<Step>& path);
  int SplitNode(BtreeNode& node, IndexEntry* separator, Holder* right);
  void InsertSeparator(BtreeNode& node, const IndexEntry& separator);
  int Rebalance(std::vector<Step>& path, size_t level);

  std::mutex lock_;
  PageAllocator* allocator_ = nullptr;
  uint32_t degree_ = 0;
  Holder root_;
  ChainedHashTable<BtreeNode> loaded_;  // by node id: file offset, or page address in the heap
};

}  // namespace duplane
