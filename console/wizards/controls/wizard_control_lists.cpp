#include "console/wizards/controls/wizard_control_lists.h"

#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/controls/wizard_control_factory.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/xml/element.h"

void ReadWizardControls(const xml::XmlElement& controls,
                        std::vector<SharedPtr<WizardPageControl>>& into) {
  ForEachChildElement(controls, [&into](const xml::XmlElement& child) {
    SharedPtr<WizardPageControl> control = CreateWizardControl(child.GetName());
    if (control.Get() == nullptr) return;
    control->Load(child);
    into.push_back(control);
  });
}

void CloneWizardControls(const std::vector<SharedPtr<WizardPageControl>>& templates,
                         std::vector<SharedPtr<WizardPageControl>>& clones) {
  clones.clear();
  for (const auto& control : templates) {
    SharedPtr<WizardPageControl> clone(control->Clone());
    if (clone.Get() == nullptr) continue;
    clones.push_back(clone);
    clone->AddChildControlsTo(clones);
  }
}
