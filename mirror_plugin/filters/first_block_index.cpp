#include "mirror_plugin/filters/first_block_index.h"

#include <algorithm>

namespace duplane {

void FirstBlockIndex::Add(uint64_t first, uint64_t number) {
  buckets_[first / width_].emplace_back(first, number);
}

void FirstBlockIndex::Remove(uint64_t first, uint64_t number) {
  const auto bucket = buckets_.find(first / width_);
  if (bucket == buckets_.end()) return;
  std::vector<Item>& items = bucket->second;
  const auto item = std::find(items.begin(), items.end(), Item{first, number});
  if (item == items.end()) return;
  *item = items.back();
  items.pop_back();
  // An empty bucket goes: over a large disk the buckets would otherwise pile up to one for
  // every place ever written.
  if (items.empty()) buckets_.erase(bucket);
}

void FirstBlockIndex::Collect(uint64_t from, uint64_t end, std::vector<Item>* items) const {
  if (from >= end || buckets_.empty()) return;
  const size_t before = items->size();
  const auto take = [&](const std::vector<Item>& bucket) {
    for (const Item& item : bucket) {
      if (item.first >= from && item.first < end) items->push_back(item);
    }
  };
  const uint64_t first_bucket = from / width_;
  const uint64_t last_bucket = (end - 1) / width_;
  // A range wider than the buckets there are (a long UNMAP among short writes) walks the
  // buckets instead of the places between.
  if (last_bucket - first_bucket >= buckets_.size()) {
    for (const auto& [key, bucket] : buckets_) take(bucket);
  } else {
    for (uint64_t key = first_bucket; key <= last_bucket; ++key) {
      if (const auto bucket = buckets_.find(key); bucket != buckets_.end()) take(bucket->second);
    }
  }
  std::sort(items->begin() + std::ptrdiff_t(before), items->end());
}

}  // namespace duplane
