// A shared library loaded at run time that carries resources and reads its own, the way a plug-in
// or branding module does. Its entry points use C linkage so the tests find them by name.
#include <cstddef>

#include "platform/os/resources.h"

extern "C" __attribute__((visibility("default"))) int module_carrier_own_greeting(
    const char** data, std::size_t* size) {
  const auto found = os::FindOwnResource("TEXT", "GREETING");
  if (!found) return 0;
  *data = found->data();
  *size = found->size();
  return 1;
}

// Whether the module's own lookup sees a resource that only the loading program carries.
extern "C" __attribute__((visibility("default"))) int module_carrier_sees_program_table() {
  return os::FindOwnResource("XML", 285).has_value() ? 1 : 0;
}
