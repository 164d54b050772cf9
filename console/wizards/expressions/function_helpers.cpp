#include "console/wizards/expressions/function_helpers.h"

#include "console/controller/operations/wizard_execution_context.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/text_compare.h"

std::string WithTrailingSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + "\\";
}

std::string JoinWithSeparator(const std::string& folder, const std::string& name) {
  return WithTrailingSeparator(folder) + name;
}

std::string TargetNameForAlias(const std::string& alias, std::string host,
                               const IWizardExecutionContext& context) {
  if (host.empty()) {
    host = LowerCaseAscii(context.GetParameterValue(IWizardExecutionContext::kCurrentHostName));
  }
  if (host.empty()) host = context.GetParameterValue(IWizardExecutionContext::kCurrentHostIP);
  return MakeIqn(alias, host);
}
