/*
 * Gives the declared but unsupported methods one shared body.
 */
#include "cim_provider/classes/providers/logged_unsupported.h"

#include "cim_provider/classes/providers/provider_trace.h"
#include "cim_provider/core/resource.h"
#include "platform/cim/framework/status.h"

namespace cimple {

int32_t LoggedUnsupported(const Meta_Class* served, int line, const char* method) {
  ProviderTraceEnter(served, line, method);
  // Held for no data: acquiring it is what makes the call wait.
  RefreshLockReadGuard guard(&GlobalResource().m_RefreshLock);
  return INVOKE_METHOD_UNSUPPORTED;
}

}  // namespace cimple
