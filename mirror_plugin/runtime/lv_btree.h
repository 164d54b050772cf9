// The node record of the change tracker's B-tree index: a node's page (its header and, unless
// the node keeps no child references, the references to its children), the store the page lives
// in and the node's place in the tree. The tree's own rules (search, insert, split, delete) are
// the change tracker's. Nothing here locks; the tracker serialises its tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace duplane {

// Where node pages live: an allocator file, or memory when no store is given.
class NodePageStore {
 public:
  virtual ~NodePageStore() = default;
  // A page of `size` bytes, with its number in `*page`; `*page` stays -1 with errno ENOSYS for a
  // store without page numbers or ENOENT for a number not known yet. Null with ENOMEM when no
  // page can be had.
  virtual uint8_t* AllocatePage(uint32_t size, int64_t* page) = 0;
  // Loads page `page`; its size goes to `*size`. Null (errno set) when it cannot be read.
  virtual uint8_t* LoadPage(int64_t page, uint32_t* size) = 0;
  // Gives a page back.
  virtual void FreePage(uint8_t* data, int64_t page) = 0;
};

// The store of pages kept in memory through the default allocator; it numbers no pages.
NodePageStore& MemoryPageStore();

// Layout of a node page's header.
struct NodePageHeader {
  uint32_t page_size;
  uint32_t value1;  // set by the tree
  uint32_t value2;  // set by the tree
  uint32_t flags;
  uint64_t value;       // set by the tree
  int64_t parent_page;  // -1: no parent
};
static_assert(sizeof(NodePageHeader) == 32);

inline constexpr uint32_t kNodeNoChildReferences = 0x2;
inline constexpr uint32_t kNewRootFlags = 3;

class BTreeNode {
 public:
  using Ref = std::shared_ptr<BTreeNode>;

  // A node in `store` (the memory store when null) with the two related nodes (the second is
  // the parent). With `page` other than -1 the page is loaded; a failure gives null (errno EINVAL
  // for a missing page); no memory gives null with ENOMEM.
  static Ref MakeNode(NodePageStore* store, int64_t page, Ref related, Ref parent);

  ~BTreeNode();
  BTreeNode(const BTreeNode&) = delete;
  BTreeNode& operator=(const BTreeNode&) = delete;

  // Makes the node's page: `size` bytes with the header filled and, unless `flags` has
  // kNodeNoChildReferences, the `count` children appended to the node. 0, or -1 with errno
  // (ENOMEM; EINVAL when the node already has a page or `size` cannot hold the header).
  int CreateNodePage(uint32_t size, uint32_t value1, uint32_t flags, uint32_t value2,
                     uint64_t value, const Ref* children, size_t count);
  // Loads page `page` into a node that has none: 0, or -1 (errno set).
  int LoadNodePage(int64_t page);
  // With `page` -1 the child at `index`, else the first child whose page number is `page`; an
  // empty reference with errno ECHILD when there is none.
  Ref FindChild(int64_t page, size_t index) const;

  bool dirty() const { return dirty_; }
  const uint8_t* data() const { return data_; }
  uint32_t data_size() const { return data_size_; }
  int64_t page_number() const { return page_; }
  const NodePageHeader* header() const { return reinterpret_cast<const NodePageHeader*>(data_); }
  size_t child_count() const { return children_.size(); }
  const Ref& parent() const { return parent_; }
  const Ref& related() const { return related_; }

 private:
  BTreeNode(NodePageStore* store, Ref related, Ref parent);
  bool RefuseSecondPage(int line);

  bool dirty_ = false;
  uint8_t* data_ = nullptr;
  uint32_t data_size_ = 0;
  NodePageStore* store_;
  int64_t page_ = -1;
  Ref related_;
  Ref parent_;
  std::vector<Ref> children_;
};

}  // namespace duplane
