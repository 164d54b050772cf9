#pragma once

// Instances of CIM classes: the common head of every generated instance struct and the
// operations the framework offers on them. An instance is owned by whoever holds its pointer
// (a map, a handler, a reference field of another instance); it is freed with `destroy`, which
// also frees every instance its reference and embedded fields hold. Instances are not shared
// between threads without the owner's own locking.

#include <cstddef>
#include <string_view>

#include "platform/cim/framework/array.h"
#include "platform/cim/framework/datetime.h"
#include "platform/cim/framework/meta.h"
#include "platform/cim/framework/property.h"
#include "platform/cim/framework/string.h"

namespace cimple {

struct Instance {
  const Meta_Class* meta_class = nullptr;
  // The CIM namespace the instance belongs to; empty means the namespace of the request.
  String name_space;
};

// A new instance of `meta_class`. With `defaults` every feature the schema gives a default
// starts with it; without, every feature starts null.
Instance* create(const Meta_Class* meta_class, bool defaults = false);

// A deep copy: the copy owns copies of every referenced and embedded instance. Null gives null.
Instance* clone(const Instance* instance);

template <class T>
T* clone(const T* instance) {
  return static_cast<T*>(clone(static_cast<const Instance*>(instance)));
}

// Frees `instance` and everything it owns; null is fine.
void destroy(Instance* instance);

// True when both are of the same class (by name) and every key has equal values (references
// compared by their keys).
bool key_eq(const Instance* a, const Instance* b);

// A hash of the class name and the key values that agrees with key_eq: instances with equal
// keys hash alike. Null gives 0.
size_t key_hash(const Instance* instance);

// True when both are of the same class and every feature has the same null state and value.
bool identical(const Instance* a, const Instance* b);

// The address of a property's or reference's field in `instance`.
inline void* field_of(Instance* instance, const Meta_Feature* feature) {
  return reinterpret_cast<char*>(instance) + feature->offset;
}
inline const void* field_of(const Instance* instance, const Meta_Feature* feature) {
  return reinterpret_cast<const char*>(instance) + feature->offset;
}

// Null state of one property, reference or embedded instance; `clear` makes it null (freeing
// what a reference held).
bool is_null(const Instance* instance, const Meta_Feature* feature);
void clear(Instance* instance, const Meta_Feature* feature);

// The instance a scalar reference or embedded feature holds (null when none), and setting it:
// `set_instance` takes `value` over and frees the one held before.
Instance* instance_of(const Instance* instance, const Meta_Feature* feature);
void set_instance(Instance* instance, const Meta_Feature* feature, Instance* value);

// The instances an array reference or embedded feature holds.
Property<Array<Instance*>>& instance_array_of(Instance* instance, const Meta_Feature* feature);
const Property<Array<Instance*>>& instance_array_of(const Instance* instance,
                                                    const Meta_Feature* feature);

}  // namespace cimple
