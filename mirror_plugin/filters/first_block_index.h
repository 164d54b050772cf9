// The write order's entries of one length class by their first block, in buckets as wide as
// the class's longest entry: a search for what overlaps a range looks at the two or three
// buckets that can hold such an entry, a few cache lines, where an ordered tree of the up to
// WriteOrder::kMaxKept entries kept cost a walk of some twenty nodes for every write and a
// rebalancing for every entry that expired. Not locked: the write order's lock guards it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace duplane {

class FirstBlockIndex {
 public:
  // (first block, entry number)
  using Item = std::pair<uint64_t, uint64_t>;

  // `width`: the blocks of one bucket, at least the longest entry's, so that an entry starts at
  // most one bucket before the first block it can overlap.
  explicit FirstBlockIndex(uint64_t width) : width_(width) {}

  bool empty() const { return buckets_.empty(); }
  void Add(uint64_t first, uint64_t number);
  // Forgets the entry `number` added at `first`.
  void Remove(uint64_t first, uint64_t number);
  // Appends the entries whose first block is in [from, end), by first block and then number.
  void Collect(uint64_t from, uint64_t end, std::vector<Item>* items) const;

 private:
  uint64_t width_;
  std::unordered_map<uint64_t, std::vector<Item>> buckets_;  // first / width_ -> its entries
};

}  // namespace duplane
