/*
 * Builds a host identity from three of the context's parameters, read by their fixed names.
 */
#include "console/controller/operations/wizard_execution_context.h"

#include "foundation/values/host_id/host_id.h"

HostID GetCurrentHost(const IWizardExecutionContext& context) {
  // The order matters: name, then IP, then port.
  return HostID(context.GetParameterValue(IWizardExecutionContext::kCurrentHostName),
                context.GetParameterValue(IWizardExecutionContext::kCurrentHostIP),
                context.GetParameterValue(IWizardExecutionContext::kCurrentHostPort));
}
