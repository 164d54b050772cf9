#include "platform/cim/framework/catalogue.h"

#include <string>

#include "platform/cim/framework/provider_adapter.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/framework/status.h"
#include "platform/cim/framework/text_compare.h"

namespace cimple {
namespace {

bool is_reference(const Meta_Feature* f) {
  return f->kind == Feature_Kind::REFERENCE && !f->array;
}

bool related(const Meta_Class* a, const Meta_Class* b) {
  return is_subclass(a, b) || is_subclass(b, a);
}

// Appends copies of the ends of `link` other than the one that names `source`.
void collect_other_ends(const Instance* link, const Instance* source, std::string_view role,
                        std::string_view result_role, const Meta_Class* wanted_result,
                        std::vector<Instance*>* ends) {
  const Meta_Class* mc = link->meta_class;
  const Meta_Feature* matched = nullptr;
  for (uint32_t i = 0; i < mc->num_features && !matched; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (!is_reference(f)) continue;
    if (!role.empty() && !equal_ignoring_case(f->name, role)) continue;
    if (names_same_object(source, instance_of(link, f))) matched = f;
  }
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (!is_reference(f) || f == matched) continue;
    if (!result_role.empty() && !equal_ignoring_case(f->name, result_role)) continue;
    const Instance* end = instance_of(link, f);
    if (!end || (wanted_result && !is_subclass(wanted_result, end->meta_class))) continue;
    Instance* copy = clone(end);
    if (copy->name_space.empty()) copy->name_space = link->name_space;
    ends->push_back(copy);
  }
}

}  // namespace

Module_Catalogue::Module_Catalogue(const Registration* head, Adapter_Factory factory) {
  std::vector<const Registration*> list;
  for (const Registration* r = head; r; r = r->next) list.push_back(r);
  for (const Registration* r : list) {
    auto* adapter = static_cast<Provider_Adapter*>(factory(r->provider_name));
    if (!adapter) continue;
    registrations_.push_back(r);
    adapters_.emplace_back(adapter);
    add_class(r->meta_class);
  }
}

Module_Catalogue::~Module_Catalogue() { unload_all(); }

void Module_Catalogue::add_class(const Meta_Class* meta_class) {
  if (!meta_class || (meta_class->flags & FLAG_METHOD_CALL)) return;
  for (const Meta_Class* known : classes_) {
    if (equal_ignoring_case(known->name, meta_class->name)) return;
  }
  // Superclasses first, so that a class always follows the classes it derives from.
  add_class(meta_class->super_meta);
  classes_.push_back(meta_class);
  for (uint32_t i = 0; i < meta_class->num_features; ++i) {
    const Meta_Feature* f = meta_class->features[i];
    add_class(f->ref_class);
    if (f->method) {
      for (uint32_t j = 0; j < f->method->num_features; ++j) add_class(f->method->features[j]->ref_class);
    }
  }
}

const Meta_Class* Module_Catalogue::find_class(std::string_view name) const {
  for (const Meta_Class* mc : classes_) {
    if (equal_ignoring_case(mc->name, name)) return mc;
  }
  return nullptr;
}

const Registration* Module_Catalogue::registration_of(const Meta_Class* meta_class) const {
  for (const Registration* r : registrations_) {
    if (equal_ignoring_case(r->meta_class->name, meta_class->name)) return r;
  }
  return nullptr;
}

Provider_Adapter* Module_Catalogue::adapter(const Registration* registration) const {
  for (size_t i = 0; i < registrations_.size(); ++i) {
    if (registrations_[i] == registration) return adapters_[i].get();
  }
  return nullptr;
}

bool Module_Catalogue::admits(const Registration* association, const Instance* source,
                              std::string_view role) const {
  const Meta_Class* mc = association->meta_class;
  if (!(mc->flags & FLAG_ASSOCIATION)) return false;
  for (uint32_t i = 0; i < mc->num_features; ++i) {
    const Meta_Feature* f = mc->features[i];
    if (!is_reference(f)) continue;
    if (!role.empty() && !equal_ignoring_case(f->name, role)) continue;
    if (f->ref_class && related(f->ref_class, source->meta_class)) return true;
  }
  return false;
}

int32_t Module_Catalogue::references(const Instance* source, std::string_view result_class,
                                     std::string_view role,
                                     const std::vector<const Registration*>& candidates,
                                     std::vector<Instance*>* out) const {
  const Meta_Class* wanted = result_class.empty() ? nullptr : find_class(result_class);
  if (!result_class.empty() && !wanted) return STATUS_OK;
  std::string role_text(role);
  for (const Registration* r : candidates) {
    if (wanted && !is_subclass(wanted, r->meta_class)) continue;
    if (!admits(r, source, role)) continue;
    Provider_Adapter* a = adapter(r);
    if (!a) continue;
    int32_t status = a->references(source, role_text.c_str(), out);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

int32_t Module_Catalogue::associators(const Instance* source, std::string_view assoc_class,
                                      std::string_view result_class, std::string_view role,
                                      std::string_view result_role, bool names_only,
                                      const std::vector<const Registration*>& candidates,
                                      std::vector<Instance*>* out) const {
  const Meta_Class* wanted_result = result_class.empty() ? nullptr : find_class(result_class);
  if (!result_class.empty() && !wanted_result) return STATUS_OK;
  const Meta_Class* wanted_assoc = assoc_class.empty() ? nullptr : find_class(assoc_class);
  if (!assoc_class.empty() && !wanted_assoc) return STATUS_OK;
  std::string result_class_text(result_class), role_text(role), result_role_text(result_role);

  // First every other end, collected from all associations, before any provider is asked for
  // the instances they name. A provider that answers associators itself gives complete ones.
  std::vector<Instance*> complete, ends;
  auto fail = [&](int32_t status) {
    for (Instance* e : complete) destroy(e);
    for (Instance* e : ends) destroy(e);
    return status;
  };
  for (const Registration* r : candidates) {
    if (wanted_assoc && !is_subclass(wanted_assoc, r->meta_class)) continue;
    if (!admits(r, source, role)) continue;
    Provider_Adapter* a = adapter(r);
    if (!a) continue;
    int32_t status = a->associators(source, result_class_text.c_str(), role_text.c_str(),
                                    result_role_text.c_str(), names_only, &complete);
    if (status == STATUS_OK) continue;
    if (status != ENUM_ASSOCIATORS_UNSUPPORTED && status != ENUM_ASSOCIATOR_NAMES_UNSUPPORTED) {
      return fail(status);
    }
    std::vector<Instance*> links;
    status = a->references(source, role_text.c_str(), &links);
    if (status != STATUS_OK) return fail(status);
    for (Instance* link : links) {
      collect_other_ends(link, source, role, result_role, wanted_result, &ends);
      destroy(link);
    }
  }

  std::vector<Instance*> unique;
  for (Instance* e : ends) {
    bool seen = false;
    for (Instance* u : unique) seen = seen || names_same_object(u, e);
    if (seen) {
      destroy(e);
    } else {
      unique.push_back(e);
    }
  }
  out->insert(out->end(), complete.begin(), complete.end());
  for (Instance* end : unique) {
    if (names_only) {
      out->push_back(end);
      continue;
    }
    const Registration* owner = registration_of(end->meta_class);
    Provider_Adapter* a = owner ? adapter(owner) : nullptr;
    Instance* full = nullptr;
    if (a && a->get_instance(end, &full) == STATUS_OK && full) {
      if (full->name_space.empty()) full->name_space = end->name_space;
      out->push_back(full);
    }
    destroy(end);
  }
  return STATUS_OK;
}

void Module_Catalogue::unload_all() {
  for (auto& a : adapters_) a->unload();
}

bool Module_Catalogue::unload_allowed() const {
  return adapters_.empty() || adapters_.front()->unload_allowed();
}

}  // namespace cimple
