#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class DeviceInfo;
class WizardExecutionContext;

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

// Sets the context parameters ModuleID, CtxDeviceType and DeviceSymName from the device type of
// the run-wizard's description (its module id text, type name and symbolic name); nothing when
// the description names no registered type.
void SetRunWizardDeviceTypeParameters(WizardExecutionContext& context, const RunWizardDescription& described);
