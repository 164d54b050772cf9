#pragma once

// The two entry points every provider module exports, and the one it may export, as the CIM
// server finds them by name (provider_module.exports lists them). A module defines them with
// exactly these declarations, which make them visible whatever the module's default visibility.

#include "platform/cim/framework/registration.h"

// The adapter object (a cimple::Provider_Adapter, owned by the caller) of the provider named
// `provider_name`, or null when the module has no such provider.
extern "C" __attribute__((visibility("default"))) void* PegasusCreateProvider(
    const char* provider_name);

// The head of the module's registration list.
extern "C" __attribute__((visibility("default"))) cimple::Registration* cimple_module();

// Optional: ends the module's own threads. The server calls it before it unmaps the module,
// outside the loader's lock, which a thread of the module may need (a first thread_local, a
// library it loads) while a destructor that runs under that lock would wait for it.
extern "C" __attribute__((visibility("default"))) void cimple_module_stop();

namespace cimple {

// The module's version of the adapter protocol, the first argument of cimple_pegasus_adapter.
inline constexpr int32_t kAdapterVersion = 80;

// What a module's PegasusCreateProvider answers: the adapter that cimple_pegasus_adapter makes,
// for this version, of the provider named `provider_name` among the registrations at `head`, or
// null when there is none of that name.
inline void* pegasus_provider(Registration* head, const char* provider_name) {
  void* provider = nullptr;
  cimple_pegasus_adapter(kAdapterVersion, provider_name, head, &provider, nullptr, nullptr,
                         nullptr, nullptr);
  return provider;
}

}  // namespace cimple
