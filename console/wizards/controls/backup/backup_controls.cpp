/*
 * Registers the two backup controls under the element names their classes report, each with a
 * creator that makes a new default-constructed control per call.
 */
#include "console/wizards/controls/backup/backup_controls.h"

#include "console/wizards/controls/backup/wizard_control_archives_list.h"
#include "console/wizards/controls/backup/wizard_control_machines_list.h"
#include "console/wizards/controls/wizard_control_factory.h"

void InstallBackupControls() {
  RegisterWizardControl(WizardControlArchivesList::GetElementName(), [] { return new WizardControlArchivesList(); });
  RegisterWizardControl(WizardControlMachinesList::GetElementName(), [] { return new WizardControlMachinesList(); });
}
