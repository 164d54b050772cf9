#pragma once

// The registration of one provider class in its module: a static object per provider that
// links itself into the module's list when the module is loaded. The list is read by the
// framework that loads the module (through the module's `cimple_module` export) and is never
// changed after static initialisation.

#include <cstdint>

namespace cimple {

struct Meta_Class;
struct Registration;

// The per-class proc function: serves `operation` (see status.h) with up to eight argument
// words and answers a status.
using Provider_Proc = int32_t (*)(const Registration* registration, int32_t operation,
                                  void* arg0, void* arg1, void* arg2, void* arg3, void* arg4,
                                  void* arg5, void* arg6, void* arg7);

struct Registration {
  // Links this registration in front of `head`.
  Registration(const char* module_name, const char* provider_name, Provider_Proc proc,
               const Meta_Class* meta_class, Registration*& head);
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  const char* module_name;
  const char* provider_name;
  Provider_Proc proc;
  const Meta_Class* meta_class;
  Registration* next;
};

// The registration named `provider_name` in the list at `head`, or null.
const Registration* find_registration(const Registration* head, const char* provider_name);

}  // namespace cimple

// What a module's `PegasusCreateProvider` calls: makes the adapter object of the provider named
// `provider_name` among the registrations at `head` and stores it in `*provider` (null when no
// registration has that name or `version` is not 80). Answers 0 on success, -1 otherwise. The
// four trailing words are reserved and must be null.
extern "C" int32_t cimple_pegasus_adapter(int32_t version, const char* provider_name,
                                          cimple::Registration* head, void** provider,
                                          void* reserved0, void* reserved1, void* reserved2,
                                          void* reserved3);
