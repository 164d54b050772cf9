// A shared library loaded at run time that carries resources and reads its own, the way a plug-in
// or branding module does; it also links the static carrier, as a shared library links component
// libraries with resources. Its entry points use C linkage so the tests find them by name.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/os/resources.h"

namespace {

int Hand(const std::optional<std::string_view>& found, const char** data, std::size_t* size) {
  if (!found) return 0;
  *data = found->data();
  *size = found->size();
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int module_carrier_own_greeting(
    const char** data, std::size_t* size) {
  return Hand(os::FindOwnResource("TEXT", "GREETING"), data, size);
}

// The static carrier's table, as this library's own lookup finds it.
extern "C" __attribute__((visibility("default"))) int module_carrier_own_table(
    const char** data, std::size_t* size) {
  return Hand(os::FindOwnResource("XML", 285u), data, size);
}

// Whether this library's lookup sees a resource that only the loading program carries.
extern "C" __attribute__((visibility("default"))) int module_carrier_sees_program_text() {
  return os::FindOwnResource("TEXT", "PROGRAM").has_value() ? 1 : 0;
}

// The loading program's resource, as this library's call of the program lookup finds it.
extern "C" __attribute__((visibility("default"))) int module_carrier_program_text(
    const char** data, std::size_t* size) {
  return Hand(os::FindProgramResource("TEXT", "PROGRAM"), data, size);
}
