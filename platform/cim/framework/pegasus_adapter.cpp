/*
 * Stands between a CIM server and one provider's proc function. cimple_pegasus_adapter finds a
 * registration by name and wraps it in an Adapter, whose requests first pass ensure_provider and
 * then go to the proc as an operation number with untyped arguments. Instances come back through a
 * Collector into a vector, which is cut back to its earlier length on failure. Where the provider
 * answers that get_instance or references is unsupported, the adapter enumerates and picks out the
 * matches by key itself.
 */
#include <cstring>
#include <mutex>

#include "platform/cim/framework/cimom.h"
#include "platform/cim/framework/feature_text.h"
#include "platform/cim/framework/module_entry.h"
#include "platform/cim/framework/provider_adapter.h"
#include "platform/cim/framework/status.h"
#include "platform/cim/framework/text_compare.h"

namespace cimple {
namespace {

// Collects what a provider hands over; nothing else happens inside the handler.
class Collector final : public Instance_Receiver {
 public:
  explicit Collector(std::vector<Instance*>* out) : out_(out) {}
  void receive(Instance* instance) override {
    if (instance) out_->push_back(instance);
  }

 private:
  std::vector<Instance*>* out_;
};

// Cuts the vector back to its first `from` entries: with 5 entries and `from` 2, entries 2 to 4
// are destroyed, 0 and 1 stay. Null entries are fine, as destroy accepts them.
void destroy_all(std::vector<Instance*>& instances, size_t from) {
  for (size_t i = from; i < instances.size(); ++i) destroy(instances[i]);
  instances.resize(from);
}

class Adapter final : public Provider_Adapter {
 public:
  explicit Adapter(const Registration* registration) : registration_(registration) {}
  ~Adapter() override { unload(); }
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  const Registration* registration() const override { return registration_; }

  int32_t get_instance(const Instance* model, Instance** instance) override {
    *instance = nullptr;
    void* provider = ensure_provider();
    if (!provider) return STATUS_FAILED;
    int32_t status = call(OPERATION_GET_INSTANCE, provider, const_cast<Instance*>(model), instance);
    if (status != GET_INSTANCE_UNSUPPORTED) return status;
    // Answer from the enumeration: every instance is collected before any is looked at.
    std::vector<Instance*> all;
    status = enum_instances(model, &all);
    if (status != STATUS_OK) return status;
    for (Instance*& candidate : all) {
      // The first match is swapped against the null in *instance, so destroy_all passes over its
      // slot and frees the rest, later matches included.
      if (!*instance && key_eq(candidate, model)) std::swap(*instance, candidate);
    }
    destroy_all(all, 0);
    return *instance ? STATUS_OK : GET_INSTANCE_NOT_FOUND;
  }

  int32_t enum_instances(const Instance* model, std::vector<Instance*>* instances) override {
    void* provider = ensure_provider();
    if (!provider) return STATUS_FAILED;
    size_t before = instances->size();
    Collector collector(instances);
    // The proc turns the void pointer back into an Instance_Receiver pointer, so it must be made
    // from that base type and not from a Collector pointer.
    int32_t status = call(OPERATION_ENUM_INSTANCES, provider, const_cast<Instance*>(model),
                          static_cast<Instance_Receiver*>(&collector));
    if (status != STATUS_OK) destroy_all(*instances, before);
    return status;
  }

  int32_t create_instance(Instance* instance) override {
    return call_provider(OPERATION_CREATE_INSTANCE, instance);
  }
  int32_t delete_instance(const Instance* instance) override {
    return call_provider(OPERATION_DELETE_INSTANCE, const_cast<Instance*>(instance));
  }
  int32_t modify_instance(const Instance* model, const Instance* instance) override {
    return call_provider(OPERATION_MODIFY_INSTANCE, const_cast<Instance*>(model),
                         const_cast<Instance*>(instance));
  }
  int32_t invoke_method(const Instance* self, Instance* call) override {
    return call_provider(OPERATION_INVOKE_METHOD, const_cast<Instance*>(self), call);
  }

  int32_t references(const Instance* source, const char* role,
                     std::vector<Instance*>* references) override {
    void* provider = ensure_provider();
    if (!provider) return STATUS_FAILED;
    size_t before = references->size();
    // With every feature null, this serves as the model for the provider and for the enumeration
    // that may stand in for it.
    Instance* model = create(registration_->meta_class, false);
    Collector collector(references);
    int32_t status = call(OPERATION_ENUM_REFERENCES, provider, const_cast<Instance*>(source),
                          model, const_cast<char*>(role ? role : ""),
                          static_cast<Instance_Receiver*>(&collector));
    if (status == ENUM_REFERENCES_UNSUPPORTED) {
      // Whatever was handed over before the unsupported answer goes first, or the derived
      // references could repeat it.
      destroy_all(*references, before);
      status = derive_references(source, role, model, references);
    }
    destroy(model);
    if (status != STATUS_OK) destroy_all(*references, before);
    return status;
  }

  int32_t associators(const Instance* source, const char* result_class, const char* role,
                      const char* result_role, bool names_only,
                      std::vector<Instance*>* associators) override {
    void* provider = ensure_provider();
    if (!provider) return STATUS_FAILED;
    size_t before = associators->size();
    Collector collector(associators);
    // Unlike in references, an unsupported status is not made good here; it goes back to the
    // caller with nothing appended.
    int32_t status = call(names_only ? OPERATION_ENUM_ASSOCIATOR_NAMES : OPERATION_ENUM_ASSOCIATORS,
                          provider, const_cast<Instance*>(source),
                          const_cast<char*>(result_class ? result_class : ""),
                          const_cast<char*>(role ? role : ""),
                          const_cast<char*>(result_role ? result_role : ""),
                          static_cast<Instance_Receiver*>(&collector));
    if (status != STATUS_OK) destroy_all(*associators, before);
    return status;
  }

  int32_t enable_indications(Indication_Receiver* receiver) override {
    return call_provider(OPERATION_ENABLE_INDICATIONS, receiver);
  }
  int32_t disable_indications() override { return call_provider(OPERATION_DISABLE_INDICATIONS); }

  void unload() override {
    // The mutex keeps a request from creating a provider while this one is being ended. Destroy
    // follows whatever status unload gives, and a second call, such as the destructor's, finds
    // null and returns.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!provider_) return;
    call(OPERATION_UNLOAD, provider_);
    call(OPERATION_DESTROY_PROVIDER, provider_);
    provider_ = nullptr;
  }

  bool unload_allowed() const override { return cimom::unload_allowed(); }

 private:
  int32_t call(int32_t operation, void* a0 = nullptr, void* a1 = nullptr, void* a2 = nullptr,
               void* a3 = nullptr, void* a4 = nullptr, void* a5 = nullptr) {
    return registration_->proc(registration_, operation, a0, a1, a2, a3, a4, a5, nullptr, nullptr);
  }

  // The provider takes the first slot, so the arguments arrive in the proc from arg1 on: for
  // modify_instance, model is arg1 and instance arg2.
  template <class... Args>
  int32_t call_provider(int32_t operation, Args... args) {
    void* provider = ensure_provider();
    if (!provider) return STATUS_FAILED;
    return call(operation, provider, static_cast<void*>(args)...);
  }

  // Creates and loads the provider the first time; null when either step failed.
  void* ensure_provider() {
    // Held over create and load, so simultaneous first requests make one provider and none gets it
    // before load has succeeded. The lock ends on return, so the requests themselves are not
    // serialized.
    std::lock_guard<std::mutex> lock(mutex_);
    if (provider_) return provider_;
    void* provider = nullptr;
    if (call(OPERATION_CREATE_PROVIDER, &provider) != STATUS_OK || !provider) return nullptr;
    // A provider that fails to load is destroyed without an unload, and provider_ stays null, so
    // the next request tries again.
    if (call(OPERATION_LOAD, provider) != STATUS_OK) {
      call(OPERATION_DESTROY_PROVIDER, provider);
      return nullptr;
    }
    provider_ = provider;
    return provider_;
  }

  int32_t derive_references(const Instance* source, const char* role, const Instance* model,
                            std::vector<Instance*>* references) {
    std::vector<Instance*> all;
    int32_t status = enum_instances(model, &all);
    if (status != STATUS_OK) return status;
    const Meta_Class* mc = registration_->meta_class;
    for (Instance*& candidate : all) {
      for (uint32_t i = 0; i < mc->num_features; ++i) {
        const Meta_Feature* f = mc->features[i];
        if (f->kind != Feature_Kind::REFERENCE || f->array) continue;
        if (role && *role && !equal_ignoring_case(f->name, role)) continue;
        // The candidate may carry another class record than the registered one, a subclass for
        // instance, so the field offset is taken from its own.
        const Meta_Feature* own = find_feature(candidate->meta_class, f->name);
        if (!own) continue;
        if (names_same_object(source, instance_of(candidate, own))) {
          // Ownership moves to the caller's vector; the null keeps the cleanup below from freeing
          // the instance. The break matters when two ends name the source: the association is
          // still appended once.
          references->push_back(candidate);
          candidate = nullptr;
          break;
        }
      }
    }
    for (Instance* rest : all) destroy(rest);
    return STATUS_OK;
  }

  const Registration* registration_;
  std::mutex mutex_;
  void* provider_ = nullptr;
};

}  // namespace

const Meta_Class* Provider_Adapter::meta_class() const { return registration()->meta_class; }

// Follows the keys of the reference's class; keys that only the path's class has play no part. A
// key that is itself a reference is compared by recursion, and a key null on one side only gives
// false.
bool names_same_object(const Instance* path, const Instance* reference) {
  if (!path || !reference) return false;
  const Meta_Class* a = path->meta_class;
  const Meta_Class* b = reference->meta_class;
  if (!is_subclass(a, b) && !is_subclass(b, a)) return false;
  bool any_key = false;
  for (uint32_t i = 0; i < b->num_features; ++i) {
    const Meta_Feature* fb = b->features[i];
    if (!(fb->flags & FLAG_KEY)) continue;
    const Meta_Feature* fa = find_feature(a, fb->name);
    if (!fa) return false;
    any_key = true;
    // Compared as texts, so that records of the class from two loaded copies agree.
    if (is_null(path, fa) != is_null(reference, fb)) return false;
    if (fb->kind == Feature_Kind::REFERENCE) {
      if (!names_same_object(instance_of(path, fa), instance_of(reference, fb))) return false;
      continue;
    }
    std::vector<std::string> ta, tb;
    value_texts(path, fa, &ta);
    value_texts(reference, fb, &tb);
    if (ta != tb) return false;
  }
  // A class without keys identifies nothing, so the answer is then false although no comparison
  // failed.
  return any_key;
}

}  // namespace cimple

// Answers 0 with a new adapter, or -1 when the version differs, a reserved argument is set or the
// name is null or not registered. The void pointer is made from a Provider_Adapter pointer and
// must be cast back to that type.
extern "C" int32_t cimple_pegasus_adapter(int32_t version, const char* provider_name,
                                          cimple::Registration* head, void** provider,
                                          void* reserved0, void* reserved1, void* reserved2,
                                          void* reserved3) {
  if (!provider) return -1;
  *provider = nullptr;
  if (version != cimple::kAdapterVersion || !provider_name || reserved0 || reserved1 ||
      reserved2 || reserved3) {
    return -1;
  }
  const cimple::Registration* registration = cimple::find_registration(head, provider_name);
  if (!registration) return -1;
  *provider = static_cast<cimple::Provider_Adapter*>(new cimple::Adapter(registration));
  return 0;
}
