/*
 * Insert, Remove and Query each walk from the root with Descend, which records the path to one
 * leaf, and then work on that leaf. If an insertion finds the leaf full, or a removal finds it at
 * its minimum, a split or rebalance is done first and the walk starts again, because the recorded
 * path no longer fits the tree. Nodes come from NodeAt or NewNode, which both register them in
 * loaded_, the table that turns the ids stored in pages back into nodes. Changes stay in memory,
 * marked dirty, until Flush. The private methods expect the calling public method to hold lock_.
 */
#include "mirror_plugin/tracker/btree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

constexpr size_t kMaxDepth = 32;  // far beyond any real tree; a deeper walk meets a cycle

// The last sector of the range, inclusive: first 100 with count 10 gives 109. The count must be at
// least 1. An inclusive end can still express a range that reaches the highest 64-bit sector,
// where an exclusive end would wrap to 0.
uint64_t EndOf(uint64_t first_lba, uint64_t sector_count) { return first_lba + sector_count - 1; }
template <typename Entry>
uint64_t EndOf(const Entry& e) {
  return EndOf(e.first_lba, e.sector_count);
}

// The first of `count` entries whose range ends at or after `lba`.
template <typename Entry>
uint32_t FirstEndingAtOrAfter(const Entry* entries, uint32_t count, uint64_t lba) {
  // Entries are ordered and do not overlap, so their ends rise along with their starts and a
  // binary search on the end is valid. The result is `count` when every range ends before `lba`.
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (EndOf(entries[mid]) < lba)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// The place after every entry that starts at or before `lba`.
template <typename Entry>
uint32_t AfterStartsUpTo(const Entry* entries, uint32_t count, uint64_t lba) {
  uint32_t low = 0, high = count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (entries[mid].first_lba <= lba)
      low = mid + 1;
    else
      high = mid;
  }
  return low;
}

// Picks the child slot for a key. With separators (100, 10) and (200, 10), a key starting at 150
// takes slot 1, the exact key (200, 10) takes slot 2, and a key starting at 300 takes slot 2, the
// last child. An exact match goes right because a separator copies the first key of the leaf to
// its right.
uint32_t Route(const BtreeNode& node, const RangeKey& key) {
  const IndexEntry* entries = node.index_entries();
  const uint32_t n = node.keys();
  const uint32_t i = FirstEndingAtOrAfter(entries, n, key.first_lba);
  if (i < n && entries[i].first_lba == key.first_lba &&
      entries[i].sector_count == key.sector_count) {
    return i + 1;
  }
  return i < n ? i : n;
}

// A node with n separators has n + 1 children: slot 0 is first_child and slot k is the child
// stored in entry k - 1.
int64_t ChildAt(const BtreeNode& node, uint32_t slot) {
  return slot == 0 ? node.header()->first_child : node.index_entries()[slot - 1].child;
}

// The limits fit the way nodes split and merge. A leaf of 2t entries splits into t and t; an inner
// node of 2t - 1 separators splits into two of t - 1, with one moving up to the parent.
uint32_t Capacity(const BtreeNode& node) {
  return node.leaf() ? 2 * node.degree() : 2 * node.degree() - 1;
}
uint32_t Minimum(const BtreeNode& node) { return node.leaf() ? node.degree() : node.degree() - 1; }

template <typename Entry>
void EraseAt(Entry* entries, uint32_t& count, uint32_t index) {
  // The index must be below `count`, or the unsigned length would wrap. `count` refers to the key
  // count in the page itself, so it is updated in place.
  std::memmove(entries + index, entries + index + 1, (count - index - 1) * sizeof(Entry));
  --count;
}

template <typename Entry>
void InsertAt(Entry* entries, uint32_t& count, uint32_t index, const Entry& entry) {
  // The caller makes sure there is room for one more. `entry` must not lie in the part being
  // shifted, as it is read after the move.
  std::memmove(entries + index + 1, entries + index, (count - index) * sizeof(Entry));
  entries[index] = entry;
  ++count;
}

}  // namespace

Btree::~Btree() { Close(); }

bool Btree::OnPath(const std::vector<Step>& path, const BtreeNode& node) {
  return std::any_of(path.begin(), path.end(),
                     [&](const Step& step) { return step.node.get() == &node; });
}

// Heap pages have no file offset (-1), so the page address stands in as their id. The same ids are
// stored in child and sibling fields.
int64_t Btree::IdOf(const BtreeNode& node) const {
  return node.file_offset() != -1 ? node.file_offset()
                                  : static_cast<int64_t>(reinterpret_cast<uintptr_t>(node.data()));
}

bool Btree::Remember(const Holder& node) {
  ChainedHashTable<BtreeNode>::Item* item = nullptr;
  return loaded_.FindOrInsert(static_cast<uint64_t>(IdOf(*node)), node, &item) >= 0;
}

void Btree::Forget(BtreeNode& node) { loaded_.Erase(static_cast<uint64_t>(IdOf(node)), nullptr); }

bool Btree::Acceptable(const BtreeNode& node, bool expect_root) {
  const NodeHeader& h = *node.header();
  const uint32_t degree = degree_ != 0 ? degree_ : h.degree;
  const bool leaf = (h.flags & kNodeLeaf) != 0;
  // These header checks come before any entry is read: they bound key_count, and a degree below 2
  // is refused before the loop relies on it. While Open reads the root, degree_ is 0 and the
  // node's own degree is used.
  if (h.page_size != kNodePageSize || h.degree != degree || degree < 2 ||
      degree > kMappingTreeDegree || (h.flags & ~(kNodeRoot | kNodeLeaf)) != 0 ||
      ((h.flags & kNodeRoot) != 0) != expect_root ||
      h.key_count > (leaf ? 2 * degree : 2 * degree - 1) || (leaf && h.first_child != -1)) {
    return false;
  }
  // An offset counts as inside when it is not the node itself and IsAllocated returns 0 for it.
  const auto inside = [&](int64_t offset) {
    return offset != node.file_offset() && allocator_->IsAllocated(offset) == 0;
  };
  if ((h.next_sibling != -1 && !inside(h.next_sibling)) || (!leaf && !inside(h.first_child))) {
    return false;
  }
  // Entries in order, each a range that does not wrap, none overlapping the next.
  for (uint32_t i = 0; i < h.key_count; ++i) {
    const uint64_t first =
        leaf ? node.leaf_entries()[i].first_lba : node.index_entries()[i].first_lba;
    const uint64_t count =
        leaf ? node.leaf_entries()[i].sector_count : node.index_entries()[i].sector_count;
    // An empty range and one that wraps are both refused, since either would break the order on
    // which the binary searches depend.
    if (count == 0 || EndOf(first, count) < first) return false;
    if (i > 0) {
      const uint64_t previous_end =
          leaf ? EndOf(node.leaf_entries()[i - 1]) : EndOf(node.index_entries()[i - 1]);
      if (previous_end >= first) return false;
    }
    if (!leaf && !inside(node.index_entries()[i].child)) return false;
  }
  if (leaf) return true;
  // Each child once: a rebalance that met one child twice would merge it with itself.
  std::vector<int64_t> children{h.first_child};
  for (uint32_t i = 0; i < h.key_count; ++i) children.push_back(node.index_entries()[i].child);
  std::sort(children.begin(), children.end());
  return std::adjacent_find(children.begin(), children.end()) == children.end();
}

Btree::Holder Btree::NodeAt(int64_t id, bool expect_root) {
  // A loaded node is returned as it is, without a look at `expect_root`; the path check in Descend
  // is what stops a child id that leads back to the root. In a heap tree this lookup is the way
  // from a page address to its node.
  if (auto* item = loaded_.Find(static_cast<uint64_t>(id))) return item->value();
  Holder node = BtreeNode::Make(allocator_, id);
  if (!node) return {};
  if (!Acceptable(*node, expect_root)) {
    // The page is released without being freed, because it still belongs to the stored tree. errno
    // is set after the release so that nothing done there can replace it.
    node->ReleasePage(false);
    errno = errno_value::kInvalid;
    return {};
  }
  if (!Remember(node)) {
    node->ReleasePage(false);
    return {};
  }
  return node;
}

Btree::Holder Btree::NewNode(uint32_t flags, uint32_t key_count, int64_t first_child,
                             int64_t next_sibling) {
  Holder node = BtreeNode::Make(allocator_, -1);
  if (!node ||
      node->CreatePage(kNodePageSize, degree_, flags, key_count, first_child, next_sibling) != 0) {
    return {};
  }
  if (!Remember(node)) {
    // Here the page is freed as well: it is new and no other node refers to it yet.
    node->ReleasePage(true);
    return {};
  }
  return node;
}

int Btree::Create(uint32_t degree, PageAllocator* allocator) {
  std::lock_guard guard(lock_);
  // The products are taken in 64 bits. In 32 bits a degree of 0x10000000 would wrap both of them
  // to 0 and pass. The check precedes CloseLocked, so a refused degree leaves an open tree as it
  // was.
  if (degree < 2 || uint64_t{degree} * 48 > kNodePageSize - 1 ||
      uint64_t{degree} * 64 > kNodePageSize - 1) {
    return FailWith(errno_value::kInvalid);
  }
  CloseLocked();
  allocator_ = allocator != nullptr ? allocator : &DefaultAllocator();
  degree_ = degree;
  root_ = NewNode(kNodeRoot | kNodeLeaf, 0, -1, -1);
  if (!root_) {
    // errno is saved because the clean-up that follows may change it.
    const int error = errno;
    CloseLocked();
    return FailWith(error);
  }
  return 0;
}

int Btree::Open(PageAllocator* allocator, int64_t root_offset) {
  std::lock_guard guard(lock_);
  if (allocator == nullptr || root_offset == -1) return FailWith(errno_value::kInvalid);
  CloseLocked();
  allocator_ = allocator;
  degree_ = 0;  // learnt from the root
  root_ = NodeAt(root_offset, true);
  if (!root_) {
    const int error = errno;
    CloseLocked();
    return FailWith(error);
  }
  degree_ = root_->degree();
  return 0;
}

int64_t Btree::RootOffset() {
  std::lock_guard guard(lock_);
  return root_ ? root_->file_offset() : -1;
}

int Btree::Descend(const RangeKey& key, std::vector<Step>* path) {
  path->clear();
  Holder node = root_;
  if (!node) return FailWith(errno_value::kFault);
  while (!node->leaf()) {
    // The path holds at most 32 inner nodes; a walk that would need another is refused with
    // EINVAL.
    if (path->size() == kMaxDepth) return FailWith(errno_value::kInvalid);
    const uint32_t slot = Route(*node, key);
    Holder child = NodeAt(ChildAt(*node, slot), false);
    if (!child) return -1;
    if (OnPath(*path, *child) || child.get() == node.get()) return FailWith(errno_value::kInvalid);
    path->push_back({node, slot});
    node = std::move(child);
  }
  // The last step is the leaf, with a slot that carries no meaning. The root is first, so the
  // parent of the step at `level` is at `level - 1`.
  path->push_back({node, 0});
  return 0;
}

void Btree::InsertSeparator(BtreeNode& node, const IndexEntry& separator) {
  uint32_t& count = node.header()->key_count;
  const uint32_t at = AfterStartsUpTo(node.index_entries(), count, EndOf(separator));
  InsertAt(node.index_entries(), count, at, separator);
  node.set_dirty();
}

// Moves the upper half of a full node to a new right sibling and hands back the separator for the
// parent. The node is changed only after NewNode has succeeded, so a failed allocation leaves it
// whole.
int Btree::SplitNode(BtreeNode& node, IndexEntry* separator, Holder* right) {
  const uint32_t t = degree_;
  NodeHeader& h = *node.header();
  const uint32_t flags = h.flags & ~kNodeRoot;
  if (node.leaf()) {
    *right = NewNode(flags, t, -1, h.next_sibling);
    if (!*right) return -1;
    std::memcpy((*right)->leaf_entries(), node.leaf_entries() + t, t * sizeof(LeafEntry));
    // A leaf keeps its entries, so the separator is a copy. With degree 2, entries 10, 20, 30, 40
    // become 10, 20 and 30, 40, with a copy of 30 as separator.
    const LeafEntry& first = (*right)->leaf_entries()[0];
    *separator = IndexEntry{first.first_lba, first.sector_count, IdOf(**right)};
  } else {
    // In an inner node the middle separator moves up and is kept in neither half; its child
    // becomes the first child of the right one. With degree 2, separators 100, 200, 300 leave 100
    // and 300, and 200 moves up.
    const IndexEntry moved = node.index_entries()[t - 1];
    *right = NewNode(flags, t - 1, moved.child, h.next_sibling);
    if (!*right) return -1;
    std::memcpy((*right)->index_entries(), node.index_entries() + t, (t - 1) * sizeof(IndexEntry));
    *separator = IndexEntry{moved.first_lba, moved.sector_count, IdOf(**right)};
  }
  h.key_count = node.leaf() ? t : t - 1;
  h.flags = flags;
  // The right half took over the old next sibling when it was made, so linking it here keeps the
  // level's chain unbroken.
  h.next_sibling = IdOf(**right);
  node.set_dirty();
  return 0;
}

int Btree::SplitUpwards(std::vector<Step>& path) {
  IndexEntry separator{};
  Holder right;
  if (SplitNode(*path.back().node, &separator, &right) != 0) return -1;
  // The first parent tried is the one just above the leaf. When the root is itself the leaf, the
  // loop does not run and a new root is made at once.
  for (size_t level = path.size() - 1; level-- > 0;) {
    BtreeNode& parent = *path[level].node;
    if (parent.keys() < Capacity(parent)) {
      InsertSeparator(parent, separator);
      return 0;
    }
    IndexEntry moved{};
    Holder parent_right;
    if (SplitNode(parent, &moved, &parent_right) != 0) return -1;
    // The separator goes to the half of the parent its range belongs to.
    const bool left = EndOf(separator) < moved.first_lba;
    // Suppose 200 moves up, leaving 100 and 300 in the halves. A separator at 250 does not end
    // before 200, so it joins 300 on the right. The next level up then receives 200.
    InsertSeparator(left ? parent : *parent_right, separator);
    separator = moved;
  }
  // The root was split: a new root above the two halves.
  const int64_t old_root = IdOf(*root_);
  Holder root = NewNode(kNodeRoot, 0, old_root, -1);
  if (!root) return -1;
  InsertSeparator(*root, separator);
  root_ = std::move(root);
  return 0;
}

int Btree::Insert(const RangeKey& key, uint64_t value0, uint64_t value1) {
  std::lock_guard guard(lock_);
  if (key.sector_count == 0 || EndOf(key.first_lba, key.sector_count) < key.first_lba) {
    return FailWith(errno_value::kInvalid);
  }
  int result = 0;
  std::vector<Step> path;
  for (;;) {
    if (Descend(key, &path) != 0) return -1;
    BtreeNode& leaf = *path.back().node;
    if (leaf.keys() < Capacity(leaf)) {
      uint32_t& count = leaf.header()->key_count;
      // The new entry goes behind those that start at or before its last sector, which keeps the
      // order as long as it overlaps none of them.
      const uint32_t at =
          AfterStartsUpTo(leaf.leaf_entries(), count, EndOf(key.first_lba, key.sector_count));
      InsertAt(leaf.leaf_entries(), count, at,
               LeafEntry{key.first_lba, key.sector_count, value0, value1});
      leaf.set_dirty();
      return result;
    }
    // After the split each half holds t entries and so has room, but the path may name the wrong
    // half. The next pass walks down again and does the insertion.
    if (SplitUpwards(path) != 0) return -1;
    result = 1;
  }
}

// Makes one change: the node at `level` gains an entry from a neighbour or is merged with it, or
// the same is done for its parent. `level` must be at least 1, as a root has no parent to work
// through.
int Btree::Rebalance(std::vector<Step>& path, size_t level) {
  BtreeNode& node = *path[level].node;
  BtreeNode& parent = *path[level - 1].node;
  const uint32_t slot = path[level - 1].slot;
  const bool last = slot == parent.keys();
  // The neighbour is the one to the right, except for the last child, which uses the one to its
  // left.
  Holder neighbour = NodeAt(ChildAt(parent, last ? slot - 1 : slot + 1), false);
  if (!neighbour) return -1;
  // A neighbour of another level, or one met on the way down, is damage a rebalance would
  // spread: merged with a node above or beside it, a page still named elsewhere is freed.
  if (neighbour->leaf() != node.leaf() || neighbour.get() == &node ||
      OnPath(path, *neighbour)) {
    return FailWith(errno_value::kInvalid);
  }
  BtreeNode& left = last ? *neighbour : node;
  BtreeNode& right = last ? node : *neighbour;
  const uint32_t j = last ? slot - 1 : slot;  // the separator between the two
  IndexEntry& separator = parent.index_entries()[j];
  uint32_t& left_count = left.header()->key_count;
  uint32_t& right_count = right.header()->key_count;
  if (neighbour->keys() > Minimum(*neighbour)) {
    if (node.leaf()) {
      if (last) {
        InsertAt(right.leaf_entries(), right_count, 0, left.leaf_entries()[left_count - 1]);
        --left_count;
      } else {
        left.leaf_entries()[left_count++] = right.leaf_entries()[0];
        EraseAt(right.leaf_entries(), right_count, 0);
      }
      // The separator must again match the right leaf's first entry. With degree 2, leaves 10, 20
      // and 30, 40, 50 become 10, 20, 30 and 40, 50, and the separator changes from 30 to 40. Its
      // child field stays, since it still names the right leaf.
      separator.first_lba = right.leaf_entries()[0].first_lba;
      separator.sector_count = right.leaf_entries()[0].sector_count;
    } else if (last) {
      // Between inner nodes an entry turns through the parent: the separator comes down and the
      // neighbour's outermost one goes up. The right node's first_child must be read for the entry
      // coming down before it is replaced by the child of the one going up.
      const IndexEntry moved = left.index_entries()[left_count - 1];
      InsertAt(
          right.index_entries(), right_count, 0,
          IndexEntry{separator.first_lba, separator.sector_count, right.header()->first_child});
      right.header()->first_child = moved.child;
      separator.first_lba = moved.first_lba;
      separator.sector_count = moved.sector_count;
      --left_count;
    } else {
      const IndexEntry moved = right.index_entries()[0];
      left.index_entries()[left_count++] =
          IndexEntry{separator.first_lba, separator.sector_count, right.header()->first_child};
      right.header()->first_child = moved.child;
      separator.first_lba = moved.first_lba;
      separator.sector_count = moved.sector_count;
      EraseAt(right.index_entries(), right_count, 0);
    }
    left.set_dirty();
    right.set_dirty();
    parent.set_dirty();
    return 0;
  }
  // A merge takes a separator from the parent: a parent at its minimum is mended first, and the
  // caller walks down again.
  if (!parent.root() && parent.keys() <= Minimum(parent)) return Rebalance(path, level - 1);
  if (node.leaf()) {
    std::memcpy(left.leaf_entries() + left_count, right.leaf_entries(),
                right_count * sizeof(LeafEntry));
  } else {
    // The separator comes down between the two halves to carry the right node's first child. At
    // most (t - 1) + 1 + (t - 1) = 2t - 1 separators result, which just fits.
    left.index_entries()[left_count++] =
        IndexEntry{separator.first_lba, separator.sector_count, right.header()->first_child};
    std::memcpy(left.index_entries() + left_count, right.index_entries(),
                right_count * sizeof(IndexEntry));
  }
  left_count += right_count;
  left.header()->next_sibling = right.header()->next_sibling;
  left.set_dirty();
  // Forget needs the page for the node's id, so it precedes the release. `neighbour` and `path`
  // still hold both nodes, which keeps the references valid.
  Forget(right);
  right.ReleasePage(true);
  // `separator` refers into this array, so it must not be used once the entries have shifted.
  EraseAt(parent.index_entries(), parent.header()->key_count, j);
  parent.set_dirty();
  if (parent.root() && parent.keys() == 0) {
    // The root's last separator went: its only child is the root now.
    Holder kept = last ? neighbour : path[level].node;
    // The merged left node becomes the root and needs the flag, because Open accepts only a node
    // marked as root. RootOffset gives a different answer from here on.
    kept->header()->flags |= kNodeRoot;
    kept->set_dirty();
    Holder old_root = root_;
    Forget(*old_root);
    old_root->ReleasePage(true);
    root_ = std::move(kept);
  }
  return 0;
}

int Btree::Remove(const RangeKey& key) {
  std::lock_guard guard(lock_);
  if (key.sector_count == 0) return FailWith(errno_value::kInvalid);
  const uint64_t end = EndOf(key.first_lba, key.sector_count);
  int result = 0;
  std::vector<Step> path;
  for (;;) {
    if (Descend(key, &path) != 0) return -1;
    BtreeNode& leaf = *path.back().node;
    uint32_t& count = leaf.header()->key_count;
    const uint32_t at = FirstEndingAtOrAfter(leaf.leaf_entries(), count, key.first_lba);
    if (at == count || leaf.leaf_entries()[at].first_lba > end) {
      return FailWith(errno_value::kNoEntry);
    }
    // Only a root leaf may fall below the minimum, even to no entries at all. Any other leaf is
    // rebalanced before the removal, and several passes may be needed, since one pass may have
    // mended only an ancestor.
    if (leaf.root() || count > Minimum(leaf)) {
      EraseAt(leaf.leaf_entries(), count, at);
      leaf.set_dirty();
      return result;
    }
    if (Rebalance(path, path.size() - 1) != 0) return -1;
    result = 1;
  }
}

int Btree::Query(const RangeKey& key, GrowableArray<LeafEntry>& results) {
  std::lock_guard guard(lock_);
  if (key.sector_count == 0) return FailWith(errno_value::kInvalid);
  const uint64_t end = EndOf(key.first_lba, key.sector_count);
  std::vector<Step> path;
  if (Descend(key, &path) != 0) return -1;
  Holder leaf = path.back().node;
  // An empty leaf escapes the order check below, so a chain that turns back is also caught by
  // the leaves it has already passed.
  std::unordered_set<int64_t> walked{IdOf(*leaf)};
  for (;;) {
    const LeafEntry* entries = leaf->leaf_entries();
    const uint32_t count = leaf->keys();
    uint32_t i = FirstEndingAtOrAfter(entries, count, key.first_lba);
    // With leaves (0, 10), (10, 10) and (20, 10), (30, 10), a query for (15, 10) ends at sector
    // 24. It takes (10, 10) from the first leaf, runs off its end, takes (20, 10) from the second
    // and stops at 30. After a failure `results` may already hold some matches.
    for (; i < count && entries[i].first_lba <= end; ++i) {
      if (!results.Append(entries[i])) return -1;
    }
    if (i < count || leaf->header()->next_sibling == -1) return 0;
    Holder next = NodeAt(leaf->header()->next_sibling, false);
    if (!next) return -1;
    // Each leaf to the right starts after the last: a chain that turns back is damage.
    if (!next->leaf() || !walked.insert(IdOf(*next)).second ||
        (count != 0 && next->keys() != 0 &&
         next->leaf_entries()[0].first_lba <= EndOf(entries[count - 1]))) {
      return FailWith(errno_value::kInvalid);
    }
    leaf = std::move(next);
  }
}

int Btree::Flush() {
  std::lock_guard guard(lock_);
  if (!root_) return FailWith(errno_value::kFault);
  int32_t cursor = -1;
  for (auto* item = loaded_.Next(cursor, nullptr); item != nullptr;
       item = loaded_.Next(cursor, item)) {
    BtreeNode& node = *item->value();
    // A heap tree always has its root loaded, so it is refused here even when nothing has changed.
    if (node.file_offset() == -1) return FailWith(errno_value::kNotImplemented);
    if (!node.dirty()) continue;
    if (allocator_->Write(node.data(), node.header()->page_size) != 0) return -1;
    // The mark is cleared only after a successful write, so a later Flush tries the failed node
    // again.
    node.clear_dirty();
  }
  return 0;
}

// Runs with lock_ already held. Create and Open use it instead of Close because std::mutex cannot
// be locked twice by the same thread.
int Btree::CloseLocked() {
  int32_t cursor = -1;
  for (auto* item = loaded_.Next(cursor, nullptr); item != nullptr;
       item = loaded_.Next(cursor, item)) {
    // Pages are released before the table is cleared, while the nodes can still be reached through
    // it.
    item->value()->ReleasePage(false);
  }
  loaded_.Clear();
  root_.Release();
  allocator_ = nullptr;
  degree_ = 0;
  return 0;
}

int Btree::Close() {
  std::lock_guard guard(lock_);
  return CloseLocked();
}

}  // namespace duplane
