#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class DeviceInfo;
class WizardExecutionContext;
class WizardFormTemplate;

// What the context's plug-in says of the context's run-wizard: whether it describes the
// wizard, the wizard's default help id and the registered device type of the wizard's device
// type (empty when the plug-in names none, or one the console does not know).
struct RunWizardDescription {
  bool described = false;
  std::string helpId;
  SharedPtr<DeviceInfo> deviceType;
};

// Asks the context's plug-in; not described without a plug-in. UI thread.
RunWizardDescription DescribeRunWizard(const WizardExecutionContext& context);

// The pages of the context's run-wizard that AddRunWizardPages added, and its description.
struct RunWizardPages {
  bool added = false;
  RunWizardDescription description;
};

// Adds the pages the context's plug-in builds for the context's run-wizard to `sheet`, titled
// `title` and without the `hidden` ones, and sets the context parameters ModuleID,
// CtxDeviceType and DeviceSymName from the wizard's device type (its module id text, type name
// and symbolic name) when the plug-in describes one the console knows. Without a plug-in, or
// with one that builds no page, nothing is added and the error page's message parameter names
// the wizard: such a run can only end on the error page. UI thread.
RunWizardPages AddRunWizardPages(WizardFormTemplate& sheet, const std::string& title,
                                 const std::vector<std::string>* hidden);
