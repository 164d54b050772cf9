/*
 * Linear searches over the constant class records, by name with letter case ignored, and a count
 * of keys.
 */
#include "platform/cim/framework/meta.h"

#include "platform/cim/framework/text_compare.h"

namespace cimple {

bool is_subclass(const Meta_Class* ancestor, const Meta_Class* descendant) {
  if (!ancestor) return false;
  // The walk starts at the descendant itself, so a class counts as its own subclass; a null
  // descendant gives false. Equal pointers skip the text comparison.
  for (const Meta_Class* m = descendant; m; m = m->super_meta) {
    if (m == ancestor || equal_ignoring_case(m->name, ancestor->name)) return true;
  }
  return false;
}

const Meta_Feature* find_feature(const Meta_Class* meta_class, std::string_view name) {
  for (uint32_t i = 0; i < meta_class->num_features; ++i) {
    if (equal_ignoring_case(meta_class->features[i]->name, name)) return meta_class->features[i];
  }
  return nullptr;
}

uint32_t count_keys(const Meta_Class* meta_class) {
  uint32_t keys = 0;
  for (uint32_t i = 0; i < meta_class->num_features; ++i) {
    // Inherited keys count too, since the features list holds them.
    if (meta_class->features[i]->flags & FLAG_KEY) ++keys;
  }
  return keys;
}

const Meta_Qualifier* find_qualifier(const Meta_Qualifier* qualifiers, uint32_t count,
                                     std::string_view name) {
  for (uint32_t i = 0; i < count; ++i) {
    if (equal_ignoring_case(qualifiers[i].name, name)) return &qualifiers[i];
  }
  return nullptr;
}

}  // namespace cimple
