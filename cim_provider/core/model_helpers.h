#pragma once

// What the model code shares to make and keep its instances: the owner of an instance kept
// outside a map, copies held as references, associations of two copies, and the hand-over of an
// instance to its map.

#include <memory>

#include "platform/cim/framework/instance.h"
#include "platform/cim/framework/instance_map.h"

namespace cimple {

struct Instance_Destroyer {
  void operator()(Instance* instance) const { destroy(instance); }
};

template <class T>
using Single_Instance = std::unique_ptr<T, Instance_Destroyer>;

// A copy of `instance` held as a reference to its class's ancestor `To`, as association
// references to standard classes hold instances of the provider's own classes.
template <class To>
To* CloneAs(const Instance* instance) {
  return static_cast<To*>(clone(instance));
}

// A new association (with the class defaults) whose two references hold copies of `a` and `b`.
template <class Link, class First, class Second>
Link* Linked(First* Link::*first, const Instance* a, Second* Link::*second, const Instance* b) {
  Link* link = Link::create(true);
  link->*first = CloneAs<First>(a);
  link->*second = CloneAs<Second>(b);
  return link;
}

// Hands `instance` to `map`; an instance whose keys the map holds already is dropped.
template <class T>
void Keep(Instance_Map<T>& map, T* instance) {
  if (map.insert(instance) < 0) destroy(instance);
}

}  // namespace cimple
