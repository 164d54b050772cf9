/*
 * Assembles the wizard from its four member pages and runs it; the pages share the wizard itself
 * as their controller.
 */
#include "console/wizards/cluster/create_clustered_storage.h"

#include "platform/ui/window/messages.h"
#include "platform/ui/wizard/sheet_constants.h"

CreateClusteredStorage::CreateClusteredStorage() : CLVPropertySheet("", nullptr, 0) {
  SetHeaderFlags(header_flags() | ui::psh::kWizard | ui::psh::kAeroWizard | ui::psh::kPropTitle);
  ClusteredStoragePage* pages[] = {&namePage_, &optionsPage_, &serversPage_, &finishPage_};
  for (ClusteredStoragePage* page : pages) {
    // Each page gets its state before the sheet takes it.
    page->SetController(this);
    AddPage(page);
  }
}

int CreateClusteredStorage::DoModal() {
  const int result = CLVPropertySheet::DoModal();
  // Any result but these two counts as a cancel.
  return result == ui::sheet_id::kWizardFinish || result == ui::id::kOk ? ui::id::kOk : ui::id::kCancel;
}
