/*
 * Calls FindOwnResource from the static library's code, not from the program's.
 */
#include "platform/os/tests/resources/static_carrier.h"

#include "platform/os/resources.h"

namespace os::testing {

std::optional<std::string_view> StaticCarrierTable() { return FindOwnResource("XML", 285); }

}  // namespace os::testing
