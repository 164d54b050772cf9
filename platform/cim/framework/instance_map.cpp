/*
 * Keeps the instances in a vector in insertion order, beside a multimap from key hash to position.
 * A lookup narrows by hash and confirms with key_eq, so every change to the vector must be matched
 * in the index.
 */
#include "platform/cim/framework/instance_map.h"

namespace cimple {

Instance_Map_Base::~Instance_Map_Base() { clear(); }

void Instance_Map_Base::clear() {
  for (Instance* item : items_) destroy(item);
  items_.clear();
  positions_.clear();
}

ptrdiff_t Instance_Map_Base::insert_instance(Instance* instance) {
  if (!instance || find_instance(instance) >= 0) return -1;
  items_.push_back(instance);
  // Different keys may share a hash, hence a multimap.
  positions_.emplace(key_hash(instance), items_.size() - 1);
  return static_cast<ptrdiff_t>(items_.size() - 1);
}

ptrdiff_t Instance_Map_Base::find_instance(const Instance* model) const {
  if (!model) return -1;
  auto [first, last] = positions_.equal_range(key_hash(model));
  for (auto it = first; it != last; ++it) {
    if (key_eq(items_[it->second], model)) return static_cast<ptrdiff_t>(it->second);
  }
  return -1;
}

void Instance_Map_Base::remove_instance(size_t position) {
  if (position >= items_.size()) return;
  // The hash must be taken before destroy, while the keys can still be read.
  auto [first, last] = positions_.equal_range(key_hash(items_[position]));
  for (auto it = first; it != last; ++it) {
    if (it->second == position) {
      positions_.erase(it);
      break;
    }
  }
  // The instances behind the removed one move up a place.
  for (auto& entry : positions_) {
    // With position 1 of four removed, entries 2 and 3 become 1 and 2.
    if (entry.second > position) --entry.second;
  }
  destroy(items_[position]);
  items_.erase(items_.begin() + static_cast<ptrdiff_t>(position));
}

int32_t Instance_Map_Base::get_instance_copy(const Instance* model, Instance** instance) const {
  ptrdiff_t position = find_instance(model);
  if (position < 0) {
    *instance = nullptr;
    return GET_INSTANCE_NOT_FOUND;
  }
  *instance = clone(items_[position]);
  return STATUS_OK;
}

}  // namespace cimple
