#include "foundation/values/ziz_nothing.h"

bool ZIZNothing::CheckCondition(const IWizardCondition&, IWizardExecutionContext&) const {
  return false;
}
