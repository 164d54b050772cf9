// The node record of the change tracker's B-tree index: one node's page (an allocator block:
// the node header, then leaf or index entries), the allocator it came from and its file offset.
// The tree's rules (routing, insert, split, borrow, merge) are the tracker's Btree. Nothing here
// locks; the tree serialises its nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_plugin/runtime/counted_holder.h"
#include "mirror_plugin/runtime/page_allocator.h"

namespace duplane {

// Node page layout (little-endian).
struct NodeHeader {
  uint32_t page_size;
  uint32_t degree;       // t
  uint32_t key_count;    // entries in use
  uint32_t flags;        // kNodeRoot, kNodeLeaf
  int64_t first_child;   // inner nodes: child 0; leaves: -1
  int64_t next_sibling;  // the node to the right on the same level, -1 at the edge
};
static_assert(sizeof(NodeHeader) == 32);

struct LeafEntry {
  uint64_t first_lba;
  uint64_t sector_count;
  uint64_t value0;
  uint64_t value1;
};
static_assert(sizeof(LeafEntry) == 32);

struct IndexEntry {
  uint64_t first_lba;
  uint64_t sector_count;
  int64_t child;  // the child to the right of this key
};
static_assert(sizeof(IndexEntry) == 24);

inline constexpr uint32_t kNodeRoot = 0x1;
inline constexpr uint32_t kNodeLeaf = 0x2;
inline constexpr uint32_t kNodePageSize = 1048576;

class BtreeNode {
 public:
  using Holder = CountedHolder<BtreeNode>;

  // A node of `allocator` (the heap allocator when null). With `file_offset` other than -1 its
  // page is loaded from there; null when that fails (ENOENT becomes EINVAL) or, with ENOMEM,
  // when there is no memory.
  static Holder Make(PageAllocator* allocator, int64_t file_offset);

  BtreeNode(const BtreeNode&) = delete;
  BtreeNode& operator=(const BtreeNode&) = delete;

  // Makes the node's page: one block of the allocator with the header filled in, its file
  // offset asked of the allocator (an allocator without offsets leaves -1). 0, or -1 with errno
  // (ENOMEM; EINVAL, logged as the failed assertion "!data_", when the node has a page).
  int CreatePage(uint32_t page_size, uint32_t degree, uint32_t flags, uint32_t key_count,
                 int64_t first_child, int64_t next_sibling);
  // Loads the page at `file_offset` into a node that has none: 0, or -1 (errno set).
  int LoadPage(int64_t file_offset);
  // Hands the page back to the allocator: unloaded unchanged (`free_block` false) or freed in
  // the file. The node has no page afterwards.
  void ReleasePage(bool free_block);

  bool dirty() const { return dirty_; }
  void set_dirty() { dirty_ = true; }
  void clear_dirty() { dirty_ = false; }
  uint8_t* data() const { return data_; }
  PageAllocator* allocator() const { return allocator_; }
  int64_t file_offset() const { return file_offset_; }
  NodeHeader* header() const { return reinterpret_cast<NodeHeader*>(data_); }
  LeafEntry* leaf_entries() const {
    return reinterpret_cast<LeafEntry*>(data_ + sizeof(NodeHeader));
  }
  IndexEntry* index_entries() const {
    return reinterpret_cast<IndexEntry*>(data_ + sizeof(NodeHeader));
  }
  bool leaf() const { return (header()->flags & kNodeLeaf) != 0; }
  bool root() const { return (header()->flags & kNodeRoot) != 0; }
  uint32_t keys() const { return header()->key_count; }
  uint32_t degree() const { return header()->degree; }

 private:
  friend class CountedHolder<BtreeNode>;
  explicit BtreeNode(PageAllocator* allocator);
  ~BtreeNode() = default;
  bool RefuseSecondPage(int line);

  bool dirty_ = false;
  uint8_t* data_ = nullptr;
  PageAllocator* allocator_;
  int64_t file_offset_ = -1;
};

}  // namespace duplane
