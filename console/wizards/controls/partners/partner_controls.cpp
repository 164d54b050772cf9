#include "console/wizards/controls/partners/partner_controls.h"

#include "console/wizards/controls/partners/wizard_control_hosts_list.h"
#include "console/wizards/controls/wizard_control_factory.h"

void InstallPartnerControls() {
  RegisterWizardControl(WizardControlHostsList::GetElementName(),
                        [] { return new WizardControlHostsList(); });
}
