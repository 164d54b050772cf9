#include "foundation/values/ziz_physical_device.h"

bool ZIZPhysicalDevice::CheckCondition(const IWizardCondition&, IWizardExecutionContext&) const {
  return false;
}
