/*
 * Assembles the two-page wizard, whose pages store their choices in the wizard itself, and runs
 * it.
 */
#include "console/wizards/cluster/create_tessel_cluster_wizard.h"

#include "platform/ui/app/new_window_skinning.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/wizard/sheet_constants.h"

CreateTesselClusterWizard::CreateTesselClusterWizard() : CLVPropertySheet("", nullptr, 0) {
  // Paired with the destructor, which turns skinning on again even when the wizard was never
  // shown.
  ui::SetNewWindowSkinning(false);
  SetHeaderFlags(header_flags() | ui::psh::kWizard | ui::psh::kAeroWizard | ui::psh::kPropTitle);
  namePage_.SetController(this);
  finishPage_.SetController(this);
  AddPage(&namePage_);
  AddPage(&finishPage_);
}

CreateTesselClusterWizard::~CreateTesselClusterWizard() { ui::SetNewWindowSkinning(true); }

int CreateTesselClusterWizard::DoModal() {
  const int result = CLVPropertySheet::DoModal();
  // Folds the sheet's results into two: finished or cancelled.
  return result == ui::sheet_id::kWizardFinish || result == ui::id::kOk ? ui::id::kOk : ui::id::kCancel;
}
