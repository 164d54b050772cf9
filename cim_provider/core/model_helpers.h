#pragma once

// What the model code shares to make and keep its instances: the owner of an instance kept
// outside a map, copies held as references, associations of two copies, and the hand-over of an
// instance to its map.

#include <memory>
#include <vector>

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

// Hands `instance` to `map` as Keep does and answers the map's own instance with its keys: the
// one handed over, or the one that was there already (the one handed over is then dropped).
template <class T>
T* Kept(Instance_Map<T>& map, T* instance) {
  const ptrdiff_t position = map.insert(instance);
  if (position >= 0) return map[static_cast<size_t>(position)];
  T* existing = map.lookup(instance);
  destroy(instance);
  return existing;
}

// The first instance of `map` (the map's own) that `match` accepts, or null.
template <class T, class Match>
T* FirstWhere(const Instance_Map<T>& map, Match&& match) {
  for (size_t i = 0; i < map.size(); ++i) {
    if (match(*map[i])) return map[i];
  }
  return nullptr;
}

// Every instance of `map` (the map's own) that `match` accepts, in map order.
template <class T, class Match>
std::vector<T*> AllWhere(const Instance_Map<T>& map, Match&& match) {
  std::vector<T*> found;
  for (size_t i = 0; i < map.size(); ++i) {
    if (match(*map[i])) found.push_back(map[i]);
  }
  return found;
}

// Removes the map's own `instance` from `map`, wherever it stands now.
template <class T>
void RemoveOwn(Instance_Map<T>& map, const T* instance) {
  const ptrdiff_t position = map.find(instance);
  if (position >= 0) map.remove(static_cast<size_t>(position));
}

}  // namespace cimple
