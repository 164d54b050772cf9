#include "console/controller/operations/wizard_execution_context.h"

#include "foundation/values/host_id/host_id.h"

std::string WizardExecutionContext::GetParameterValue(const std::string& name) const {
  auto found = values_.find(name);
  return found != values_.end() ? found->second : std::string();
}

void WizardExecutionContext::SetParameterValue(const std::string& name, const std::string& value) {
  values_[name] = value;
}

bool WizardExecutionContext::IsParameterActual(const std::string& name) const {
  auto tracked = states_.find(name);
  return tracked == states_.end() || tracked->second == 1;
}

HostID GetCurrentHost(const IWizardExecutionContext& context) {
  return HostID(context.GetParameterValue(IWizardExecutionContext::kCurrentHostName),
                context.GetParameterValue(IWizardExecutionContext::kCurrentHostIP),
                context.GetParameterValue(IWizardExecutionContext::kCurrentHostPort));
}
