#pragma once

// The framework's generic dispatch for one provider class: a provider's proc function answers
// with `provider_proc<Provider>(...)`, which turns each operation number into a call of the
// provider's member of that name. `Provider::Class` names the generated class struct it serves.
// Which operations a class kind has: an ordinary class 0 to 10 and 13, an association also 14 to
// 16, an indication 0 to 4 and 11 to 13; others answer STATUS_NOT_SERVED, as does operation 13,
// which no provider defines, and every operation whose member the provider lacks answers the
// status for "unsupported" of that operation. Members it looks for (all answer a status):
//   load(), unload()
//   get_instance(const Class* model, Class*& instance)          instance: a new one, the caller's
//   enum_instances(const Class* model, Enum_Instances_Handler<Class>* handler)
//   create_instance(Class* instance)                             the framework keeps `instance`
//   delete_instance(const Class* instance)
//   modify_instance(const Class* model, const Class* instance)
//   enum_associator_names(const Instance* source, const String& result_class, const String& role,
//                         const String& result_role, Enum_Associator_Names_Handler<Instance>*)
//   enum_associators(... the same ..., Enum_Associators_Handler<Instance>*)
//   enum_references(const Instance* source, const Class* model, const String& role,
//                   Enum_References_Handler<Class>*)
//   enable_indications(Indication_Handler<Class>* handler)       the provider owns the handler
//   disable_indications()
// and, for operation 10, the methods that Class::dispatch_method finds by name.

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/instance.h"
#include "platform/cim/framework/registration.h"
#include "platform/cim/framework/status.h"

namespace cimple {

namespace proc_detail {

inline String text_or_empty(const void* word) {
  return String(word ? static_cast<const char*>(word) : "");
}

}  // namespace proc_detail

template <class Provider>
int32_t provider_proc(const Registration* /*registration*/, int32_t operation, void* arg0,
                      void* arg1, void* arg2, void* arg3, void* arg4, void* arg5,
                      void* /*arg6*/, void* /*arg7*/) {
  using Class = typename Provider::Class;
  const Meta_Class* meta = &Class::static_meta_class;
  const bool indication = (meta->flags & FLAG_INDICATION) != 0;
  const bool association = (meta->flags & FLAG_ASSOCIATION) != 0;
  Provider* provider = static_cast<Provider*>(arg0);
  using proc_detail::text_or_empty;

  switch (operation) {
    case OPERATION_GET_META_CLASS:
      *static_cast<const Meta_Class**>(arg0) = meta;
      return STATUS_OK;
    case OPERATION_CREATE_PROVIDER:
      *static_cast<void**>(arg0) = new Provider;
      return STATUS_OK;
    case OPERATION_DESTROY_PROVIDER:
      delete provider;
      return STATUS_OK;
    case OPERATION_LOAD:
      if constexpr (requires(Provider p) { p.load(); }) return provider->load();
      return STATUS_OK;
    case OPERATION_UNLOAD:
      if constexpr (requires(Provider p) { p.unload(); }) return provider->unload();
      return STATUS_OK;
    default:
      break;
  }

  if (indication) {
    if (operation == OPERATION_ENABLE_INDICATIONS) {
      if constexpr (requires(Provider p, Indication_Handler<Class>* h) {
                      p.enable_indications(h);
                    }) {
        auto* handler = new Indication_Handler<Class>(static_cast<Indication_Receiver*>(arg1));
        int32_t status = provider->enable_indications(handler);
        if (status != STATUS_OK) delete handler;
        return status;
      }
      return STATUS_NOT_SERVED;
    }
    if (operation == OPERATION_DISABLE_INDICATIONS) {
      if constexpr (requires(Provider p) { p.disable_indications(); }) {
        return provider->disable_indications();
      }
      return STATUS_NOT_SERVED;
    }
    return STATUS_NOT_SERVED;
  }

  switch (operation) {
    case OPERATION_GET_INSTANCE: {
      Class*& out = *reinterpret_cast<Class**>(arg2);
      out = nullptr;
      if constexpr (requires(Provider p, const Class* m, Class*& i) { p.get_instance(m, i); }) {
        return provider->get_instance(static_cast<const Class*>(arg1), out);
      }
      return GET_INSTANCE_UNSUPPORTED;
    }
    case OPERATION_ENUM_INSTANCES:
      if constexpr (requires(Provider p, const Class* m, Enum_Instances_Handler<Class>* h) {
                      p.enum_instances(m, h);
                    }) {
        Enum_Instances_Handler<Class> handler(static_cast<Instance_Receiver*>(arg2));
        return provider->enum_instances(static_cast<const Class*>(arg1), &handler);
      }
      return STATUS_OK;
    case OPERATION_CREATE_INSTANCE:
      if constexpr (requires(Provider p, Class* i) { p.create_instance(i); }) {
        return provider->create_instance(static_cast<Class*>(arg1));
      }
      return CREATE_INSTANCE_UNSUPPORTED;
    case OPERATION_DELETE_INSTANCE:
      if constexpr (requires(Provider p, const Class* i) { p.delete_instance(i); }) {
        return provider->delete_instance(static_cast<const Class*>(arg1));
      }
      return DELETE_INSTANCE_UNSUPPORTED;
    case OPERATION_MODIFY_INSTANCE:
      if constexpr (requires(Provider p, const Class* m) { p.modify_instance(m, m); }) {
        return provider->modify_instance(static_cast<const Class*>(arg1),
                                         static_cast<const Class*>(arg2));
      }
      return MODIFY_INSTANCE_UNSUPPORTED;
    case OPERATION_INVOKE_METHOD:
      return Class::template dispatch_method<Provider>(provider, static_cast<const Class*>(arg1),
                                                       static_cast<Instance*>(arg2));
    default:
      break;
  }

  if (!association) return STATUS_NOT_SERVED;
  switch (operation) {
    case OPERATION_ENUM_ASSOCIATOR_NAMES:
      if constexpr (requires(Provider p, const Instance* s, const String& t,
                             Enum_Associator_Names_Handler<Instance>* h) {
                      p.enum_associator_names(s, t, t, t, h);
                    }) {
        Enum_Associator_Names_Handler<Instance> handler(static_cast<Instance_Receiver*>(arg5));
        return provider->enum_associator_names(static_cast<const Instance*>(arg1),
                                               text_or_empty(arg2), text_or_empty(arg3),
                                               text_or_empty(arg4), &handler);
      }
      return ENUM_ASSOCIATOR_NAMES_UNSUPPORTED;
    case OPERATION_ENUM_ASSOCIATORS:
      if constexpr (requires(Provider p, const Instance* s, const String& t,
                             Enum_Associators_Handler<Instance>* h) {
                      p.enum_associators(s, t, t, t, h);
                    }) {
        Enum_Associators_Handler<Instance> handler(static_cast<Instance_Receiver*>(arg5));
        return provider->enum_associators(static_cast<const Instance*>(arg1),
                                          text_or_empty(arg2), text_or_empty(arg3),
                                          text_or_empty(arg4), &handler);
      }
      return ENUM_ASSOCIATORS_UNSUPPORTED;
    case OPERATION_ENUM_REFERENCES:
      if constexpr (requires(Provider p, const Instance* s, const Class* m, const String& t,
                             Enum_References_Handler<Class>* h) {
                      p.enum_references(s, m, t, h);
                    }) {
        Enum_References_Handler<Class> handler(static_cast<Instance_Receiver*>(arg4));
        return provider->enum_references(static_cast<const Instance*>(arg1),
                                         static_cast<const Class*>(arg2), text_or_empty(arg3),
                                         &handler);
      }
      return ENUM_REFERENCES_UNSUPPORTED;
    default:
      return STATUS_NOT_SERVED;
  }
}

}  // namespace cimple
