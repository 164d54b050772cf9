#pragma once

// What a CIM server knows of one loaded provider module: every class the module knows and one
// adapter per registered provider, and the association requests that span several providers
// (references and associators derived from the association classes' instances). Built once
// after the module is loaded; the class tables never change afterwards, so lookups are safe from
// any thread, and the request members may run on several threads at once.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/cim/framework/instance.h"

namespace cimple {

struct Registration;
class Provider_Adapter;

class Module_Catalogue {
 public:
  // The module's PegasusCreateProvider.
  using Adapter_Factory = void* (*)(const char* provider_name);

  // Takes the registration list and makes an adapter for every registration (providers are
  // created on first use). A registration for which the factory gives no adapter is left out.
  Module_Catalogue(const Registration* head, Adapter_Factory factory);
  // Unloads the providers and destroys the adapters.
  ~Module_Catalogue();
  Module_Catalogue(const Module_Catalogue&) = delete;
  Module_Catalogue& operator=(const Module_Catalogue&) = delete;

  // The registered classes, their superclasses and the classes their references and methods
  // name, each once, in the order first met.
  const std::vector<const Meta_Class*>& classes() const { return classes_; }
  const Meta_Class* find_class(std::string_view name) const;

  // The registrations, in list order.
  const std::vector<const Registration*>& registrations() const { return registrations_; }
  const Registration* registration_of(const Meta_Class* meta_class) const;
  Provider_Adapter* adapter(const Registration* registration) const;

  // The association instances, among those of `candidates` (association registrations), that
  // refer to `source` in the feature `role` (any when empty), of the association class
  // `result_class` or below (any when empty). Appended to `out` (the caller's); status 0 or the
  // first provider failure.
  int32_t references(const Instance* source, std::string_view result_class,
                     std::string_view role, const std::vector<const Registration*>& candidates,
                     std::vector<Instance*>* out) const;

  // The objects at the other end of those association instances (each object once): their
  // paths when `names_only`, else the instances as their own providers give them. `assoc_class`
  // limits the associations, `result_class` and `result_role` the other end.
  int32_t associators(const Instance* source, std::string_view assoc_class,
                      std::string_view result_class, std::string_view role,
                      std::string_view result_role, bool names_only,
                      const std::vector<const Registration*>& candidates,
                      std::vector<Instance*>* out) const;

  // Unloads every provider that was created; the module stays usable.
  void unload_all();
  // Whether the module allows itself to be unloaded.
  bool unload_allowed() const;

 private:
  void add_class(const Meta_Class* meta_class);
  bool admits(const Registration* association, const Instance* source,
              std::string_view role) const;

  std::vector<const Registration*> registrations_;
  std::vector<std::unique_ptr<Provider_Adapter>> adapters_;  // parallel to registrations_
  std::vector<const Meta_Class*> classes_;
};

}  // namespace cimple
