/*
 * Ties four control classes to the element names they report themselves, so a name is never
 * spelled out here. With each name goes a function that captures nothing and makes a new control
 * on each call; it keeps no pointer to that control, so its caller has to take ownership.
 */
#include "console/wizards/controls/partners/partner_controls.h"

#include "console/wizards/controls/partners/wizard_control_hosts_list.h"
#include "console/wizards/controls/partners/wizard_control_interface_list.h"
#include "console/wizards/controls/partners/wizard_control_partner_interface.h"
#include "console/wizards/controls/partners/wizard_control_visual_interfaces_list.h"
#include "console/wizards/controls/wizard_control_factory.h"

void InstallPartnerControls() {
  RegisterWizardControl(WizardControlHostsList::GetElementName(),
                        [] { return new WizardControlHostsList(); });
  RegisterWizardControl(WizardControlInterfaceList::GetElementName(),
                        [] { return new WizardControlInterfaceList(); });
  RegisterWizardControl(WizardControlVisualInterfacesList::GetElementName(),
                        [] { return new WizardControlVisualInterfacesList(); });
  RegisterWizardControl(WizardControlPartnerInterface::GetElementName(),
                        [] { return new WizardControlPartnerInterface(); });
}
