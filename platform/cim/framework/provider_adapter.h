#pragma once

// The object through which a CIM server reaches one provider of a loaded module: the module's
// `PegasusCreateProvider` makes it (through `cimple_pegasus_adapter`) and the server owns it.
// It creates and loads the provider on first use, passes each request to the provider's proc
// function and fills in what the provider leaves to the framework: a get_instance the provider
// does not serve (61) is answered from its enumeration, filtered by keys; the references of a
// source are derived from the association's enumeration when the provider does not serve them.
// Enumerations are collected whole before anything else is done with them, so no provider is
// ever called from inside another provider's handler. Every member may be called from any
// thread; the provider itself must cope with concurrent calls.

#include <cstdint>
#include <vector>

#include "platform/cim/framework/handlers.h"
#include "platform/cim/framework/instance.h"

namespace cimple {

struct Registration;

class Provider_Adapter {
 public:
  virtual ~Provider_Adapter() = default;

  virtual const Registration* registration() const = 0;
  const Meta_Class* meta_class() const;

  // Status 0 with a new instance (the caller's) whose keys equal the model's; the not-found
  // status when none has them; any other status the provider gave.
  virtual int32_t get_instance(const Instance* model, Instance** instance) = 0;

  // Status 0 with every instance the provider handed over, appended to `instances` (the
  // caller's), or the provider's failure status (nothing appended).
  virtual int32_t enum_instances(const Instance* model, std::vector<Instance*>* instances) = 0;

  virtual int32_t create_instance(Instance* instance) = 0;
  virtual int32_t delete_instance(const Instance* instance) = 0;
  virtual int32_t modify_instance(const Instance* model, const Instance* instance) = 0;

  // Calls the method that `call` (an instance of the method's call class) names on `self` (null
  // for a static call). Output parameters and the return value are written into `call`.
  virtual int32_t invoke_method(const Instance* self, Instance* call) = 0;

  // The association instances of this (association) class that refer to `source` in the
  // feature named `role` (any reference feature when `role` is empty), appended to
  // `references`. Status 0, or the provider's failure status.
  virtual int32_t references(const Instance* source, const char* role,
                             std::vector<Instance*>* references) = 0;

  // The provider's own associator answer: STATUS_OK with instances (or their names) appended,
  // or the unsupported status (111 or 171), after which the caller derives them.
  virtual int32_t associators(const Instance* source, const char* result_class, const char* role,
                              const char* result_role, bool names_only,
                              std::vector<Instance*>* associators) = 0;

  // Indication classes: hands `receiver` to the provider (which then owns a handler that calls
  // it until the subscription ends), and takes it back.
  virtual int32_t enable_indications(Indication_Receiver* receiver) = 0;
  virtual int32_t disable_indications() = 0;

  // Unloads and destroys the provider if it was created (a later request creates it again).
  virtual void unload() = 0;

  // Whether the module's providers allow it to be unloaded (cimple::cimom::allow_unload).
  virtual bool unload_allowed() const = 0;
};

// True when `reference` names the object `path` stands for: their classes are the same or one
// derives from the other, and every key of the reference's class has equal values in both.
bool names_same_object(const Instance* path, const Instance* reference);

}  // namespace cimple
