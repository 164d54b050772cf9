#pragma once

#include <cstdint>

#include "console/wizards/context/wizard_execution_context.h"

// The settings a coded wizard is started with, as far as its described pages depend on them:
// the dialog their pages are made from. The storage-pool, backup, restore, install-package and
// hypervisor wizards copy it into their execution context before their plug-in builds the
// pages; a starter that wants the larger page dialog sets another id.
struct WizardAddDeviceSettings {
  int32_t dialogTemplateId = WizardExecutionContext::kDefaultPageTemplateId;
};
