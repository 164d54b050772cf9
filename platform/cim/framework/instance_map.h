#pragma once

// A list of instances in insertion order, in which no two have equal keys (key_eq). The map owns
// what it holds: remove and clear destroy, destruction clears. A rejected insert leaves the
// instance with the caller. One thread at a time (providers guard their maps themselves).
// An index by key hash makes insert and find independent of the size; the keys of an instance
// must therefore stay as they were while the map holds it. Lookups change nothing, so readers
// may look up side by side; a removal renumbers the index (linear, like the list's own erase).

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/instance.h"
#include "platform/cim/framework/status.h"

namespace cimple {

class Instance_Map_Base {
 public:
  Instance_Map_Base() = default;
  virtual ~Instance_Map_Base();
  Instance_Map_Base(const Instance_Map_Base&) = delete;
  Instance_Map_Base& operator=(const Instance_Map_Base&) = delete;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  // Destroys every instance.
  void clear();

 protected:
  ptrdiff_t insert_instance(Instance* instance);
  ptrdiff_t find_instance(const Instance* model) const;
  void remove_instance(size_t position);
  int32_t get_instance_copy(const Instance* model, Instance** instance) const;

  std::vector<Instance*> items_;

 private:
  // key_hash of each held instance to its position in items_.
  std::unordered_multimap<size_t, size_t> positions_;
};

template <class T>
class Instance_Map : public Instance_Map_Base {
 public:
  // Takes `instance` over and answers its position; -1 (the instance stays the caller's) when
  // it is null or an instance with equal keys is there already.
  virtual ptrdiff_t insert(T* instance) { return insert_instance(instance); }

  // The position of the instance whose keys equal the model's, or -1.
  ptrdiff_t find(const T* model) const { return find_instance(model); }

  // The map's own instance whose keys equal the model's (still the map's), or null.
  T* lookup(const T* model) const {
    ptrdiff_t position = find_instance(model);
    return position < 0 ? nullptr : static_cast<T*>(items_[position]);
  }

  // The instance at `position` (still the map's); null past the end.
  T* operator[](size_t position) const {
    return position < items_.size() ? static_cast<T*>(items_[position]) : nullptr;
  }

  // Destroys the instance at `position`; a position past the end changes nothing.
  virtual void remove(size_t position) { remove_instance(position); }

  // GET_INSTANCE_OK (0) with a copy of the instance whose keys equal the model's, which the
  // caller owns, or GET_INSTANCE_NOT_FOUND (instance set to null).
  int32_t get_instance(const T* model, T*& instance) const {
    Instance* found = nullptr;
    int32_t status = get_instance_copy(model, &found);
    instance = static_cast<T*>(found);
    return status;
  }

  // Hands a copy of each instance, in map order, to the handler; answers 0.
  int32_t enum_instances(const T* /*model*/, Enum_Instances_Handler<T>* handler) const {
    for (Instance* item : items_) handler->handle(clone(static_cast<const T*>(item)));
    return STATUS_OK;
  }
};

}  // namespace cimple
