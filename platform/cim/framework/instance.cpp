/*
 * Creates, copies, frees and compares instances of any class by walking the feature table of their
 * Meta_Class. Reference and embedded features hold owned Instance pointers, so the operations
 * recurse through them, while other properties go through visit_property. key_eq and identical
 * share feature_equal and differ in how deeply they compare references. key_hash must stay in step
 * with key_eq: a change to what counts as equal needs a matching change in the hash.
 */
#include "platform/cim/framework/instance.h"

#include <cctype>
#include <functional>
#include <string_view>
#include <type_traits>

#include "platform/cim/framework/feature_visit.h"
#include "platform/cim/framework/text_compare.h"

namespace cimple {
namespace {

// Fields of these kinds hold Instance pointers and not a Property of the feature's type, so they
// must be handled before any call to visit_property.
bool holds_instances(const Meta_Feature* feature) {
  return feature->kind == Feature_Kind::REFERENCE || feature->kind == Feature_Kind::EMBEDDED;
}

Instance*& scalar_instance_field(Instance* instance, const Meta_Feature* feature) {
  return *static_cast<Instance**>(field_of(instance, feature));
}

}  // namespace

Instance* create(const Meta_Class* meta_class, bool defaults) {
  if (!meta_class) return nullptr;
  Instance* instance = meta_class->construct();
  if (defaults && meta_class->apply_defaults) meta_class->apply_defaults(instance);
  return instance;
}

// Makes a deep copy that the caller must destroy; it shares no nested instance with the source.
// Null gives null, which also carries null elements and unset references through the recursion.
Instance* clone(const Instance* instance) {
  if (!instance) return nullptr;
  const Meta_Class* mc = instance->meta_class;
  Instance* copy = mc->construct();
  // The namespace is not in the feature table, so the loop would miss it.
  copy->name_space = instance->name_space;
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (f->kind == Feature_Kind::METHOD) continue;
    if (holds_instances(f)) {
      if (f->array) {
        const auto& from = instance_array_of(instance, f);
        auto& to = instance_array_of(copy, f);
        // The flag is copied apart from the elements, so a null array and an empty one stay
        // distinct.
        to.null = from.null;
        for (Instance* element : from.value) to.value.append(clone(element));
      } else {
        // Overwrites the slot without destroying what it held, which relies on construct leaving
        // it null.
        scalar_instance_field(copy, f) = clone(instance_of(instance, f));
      }
      continue;
    }
    visit_property(f, field_of(copy, f), [&](auto& to) {
      to = *static_cast<const std::remove_reference_t<decltype(to)>*>(field_of(instance, f));
    });
  }
  return copy;
}

// Nested instances are freed while the fields still exist, so the loop must run before destruct.
// Ownership has to form a tree: an instance reachable from two slots would be destroyed twice.
void destroy(Instance* instance) {
  if (!instance) return;
  const Meta_Class* mc = instance->meta_class;
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (holds_instances(f)) clear(instance, f);
  }
  mc->destruct(instance);
}

bool is_null(const Instance* instance, const Meta_Feature* feature) {
  if (feature->kind == Feature_Kind::METHOD) return true;
  if (holds_instances(feature)) {
    // An array has its own null flag, whereas a single reference or embedded object is null when
    // its pointer is.
    if (feature->array) return instance_array_of(instance, feature).null != 0;
    return instance_of(instance, feature) == nullptr;
  }
  return visit_property(feature, const_cast<void*>(field_of(instance, feature)),
                        [](auto& p) { return p.null != 0; });
}

void clear(Instance* instance, const Meta_Feature* feature) {
  if (feature->kind == Feature_Kind::METHOD) return;
  if (holds_instances(feature)) {
    if (feature->array) {
      auto& array = instance_array_of(instance, feature);
      // The elements must go before value.clear(), which drops the only pointers to them held
      // here.
      for (Instance* element : array.value) destroy(element);
      array.value.clear();
      array.null = 1;
    } else {
      set_instance(instance, feature, nullptr);
    }
    return;
  }
  visit_property(feature, field_of(instance, feature), [](auto& p) { p.clear(); });
}

Instance* instance_of(const Instance* instance, const Meta_Feature* feature) {
  return *static_cast<Instance* const*>(field_of(instance, feature));
}

// Takes over `value` and destroys the instance it replaces; null just empties the slot.
void set_instance(Instance* instance, const Meta_Feature* feature, Instance* value) {
  Instance*& slot = scalar_instance_field(instance, feature);
  // Storing the pointer already held must not destroy it, or the slot would be left dangling.
  if (slot != value) destroy(slot);
  slot = value;
}

Property<Array<Instance*>>& instance_array_of(Instance* instance, const Meta_Feature* feature) {
  return *static_cast<Property<Array<Instance*>>*>(field_of(instance, feature));
}

const Property<Array<Instance*>>& instance_array_of(const Instance* instance,
                                                    const Meta_Feature* feature) {
  return *static_cast<const Property<Array<Instance*>>*>(field_of(instance, feature));
}

namespace {

bool feature_equal(const Instance* a, const Instance* b, const Meta_Feature* fa,
                   const Meta_Feature* fb, bool keys_only_inside) {
  // The two features may come from different tables, as classes are matched by name. Their shapes
  // must agree first, because the casts below apply the type of fa to the field of b as well.
  if (fa->kind != fb->kind || fa->type != fb->type || fa->array != fb->array) return false;
  if (is_null(a, fa) != is_null(b, fb)) return false;
  // Two null values are equal, and a null never equals a value that is set.
  if (is_null(a, fa)) return true;
  if (holds_instances(fa)) {
    auto same = [&](const Instance* x, const Instance* y) {
      // For key_eq a reference matches when its target's keys match, while an embedded object is
      // compared in full. identical compares both in full.
      return keys_only_inside && fa->kind == Feature_Kind::REFERENCE ? key_eq(x, y)
                                                                     : identical(x, y);
    };
    if (!fa->array) return same(instance_of(a, fa), instance_of(b, fb));
    const auto& xa = instance_array_of(a, fa).value;
    // Arrays compare position by position, so the same elements in another order are unequal.
    const auto& xb = instance_array_of(b, fb).value;
    if (xa.size() != xb.size()) return false;
    for (size_t i = 0; i < xa.size(); ++i) {
      if (!same(xa[i], xb[i])) return false;
    }
    return true;
  }
  return visit_property(fa, const_cast<void*>(field_of(a, fa)), [&](auto& pa) {
    const auto& pb = *static_cast<const std::remove_reference_t<decltype(pa)>*>(field_of(b, fb));
    return pa.value == pb.value;
  });
}

bool same_class(const Instance* a, const Instance* b) {
  return a && b && equal_ignoring_case(a->meta_class->name, b->meta_class->name);
}

}  // namespace

// Two null pointers are not key-equal, unlike in identical. Without key features, two instances of
// the same class are equal. The namespace is not compared.
bool key_eq(const Instance* a, const Instance* b) {
  if (!same_class(a, b)) return false;
  const Meta_Class* mc = a->meta_class;
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* fa = mc->features[i];
    if (!(fa->flags & FLAG_KEY)) continue;
    // Looks the feature up by name, so the two tables may order their features differently.
    const Meta_Feature* fb = find_feature(b->meta_class, fa->name);
    if (!fb || !feature_equal(a, b, fa, fb, true)) return false;
  }
  return true;
}

namespace {

// Class and feature names compare ignoring case, so they hash folded.
size_t folded_name_hash(std::string_view name) {
  size_t hash = 1469598103934665603ull;
  // The loop variable is unsigned because tolower is undefined for negative values other than EOF.
  for (unsigned char c : name) hash = (hash ^ static_cast<size_t>(std::tolower(c))) * 1099511628211ull;
  return hash;
}

// A hash of one key value agreeing with feature_equal(keys_only_inside): values that compare
// equal hash alike. Kinds rarely used as keys (arrays, dates, embedded instances) hash by kind
// alone, which keeps the agreement at the price of more collisions.
size_t key_value_hash(const Instance* instance, const Meta_Feature* feature) {
  // Null keys equal each other in feature_equal, so they need one common hash.
  if (is_null(instance, feature)) return 0x9e3779b97f4a7c15ull;
  if (feature->kind == Feature_Kind::REFERENCE && !feature->array) {
    // Hashes just the target's keys, matching the key comparison that key_eq makes for references.
    return key_hash(instance_of(instance, feature));
  }
  if (holds_instances(feature) || feature->array) return static_cast<size_t>(feature->kind) + 1;
  return visit_property(feature, const_cast<void*>(field_of(instance, feature)), [](auto& p) -> size_t {
    using T = std::remove_cv_t<std::remove_reference_t<decltype(p.value)>>;
    if constexpr (std::is_same_v<T, String>) {
      return std::hash<std::string_view>{}(std::string_view(p.value.c_str(), p.value.size()));
    } else if constexpr (std::is_floating_point_v<T>) {
      return p.value == 0 ? 0 : std::hash<T>{}(p.value);  // 0.0 and -0.0 compare equal
    } else if constexpr (std::is_integral_v<T> || std::is_same_v<T, char16_t>) {
      return std::hash<uint64_t>{}(static_cast<uint64_t>(p.value));
    } else {
      return 1;
    }
  });
}

}  // namespace

size_t key_hash(const Instance* instance) {
  if (!instance) return 0;
  const Meta_Class* mc = instance->meta_class;
  size_t hash = folded_name_hash(mc->name);
  // Summed per feature so that the order of the features does not matter, as in key_eq.
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (!(f->flags & FLAG_KEY)) continue;
    // Mixing the name with the value ties each value to its key. Otherwise A=1, B=2 and A=2, B=1
    // would give the same sum.
    size_t feature_hash = folded_name_hash(f->name) ^ (key_value_hash(instance, f) * 0x9e3779b97f4a7c15ull);
    hash += feature_hash * 0xff51afd7ed558ccdull;
  }
  return hash;
}

// Two null pointers are identical, one null is not. Like key_eq, this leaves the namespace out, so
// equal instances from different namespaces still match.
bool identical(const Instance* a, const Instance* b) {
  if (!a || !b) return a == b;
  if (!same_class(a, b)) return false;
  const Meta_Class* mc = a->meta_class;
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* fa = mc->features[i];
    // Methods carry no value to compare.
    if (fa->kind == Feature_Kind::METHOD) continue;
    const Meta_Feature* fb = find_feature(b->meta_class, fa->name);
    if (!fb || !feature_equal(a, b, fa, fb, false)) return false;
  }
  return true;
}

}  // namespace cimple
