#pragma once

// The entry and exit lines of the provider classes' operations: "LOG_ENTER: %s(%d) %s" with the
// provider class name as the file, the line and "cimple::<class>_Provider::<operation>", at level
// 3 of facility 1 of the provider log. Any thread.

#include "platform/cim/framework/meta.h"

namespace cimple {

void ProviderTraceEnter(const Meta_Class* served, int line, const char* operation);
void ProviderTraceExit(const Meta_Class* served, int line, const char* operation);

}  // namespace cimple
