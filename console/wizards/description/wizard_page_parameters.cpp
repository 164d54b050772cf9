#include "console/wizards/description/wizard_page_parameters.h"

#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

bool WizardPageParameter::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  name_ = element.GetName();
  saveIn_ = element.GetAttribute("saveIn", "");
  valid_ = !name_.empty() && !saveIn_.empty();
  return true;
}

bool WizardPageParametersCollection::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    SharedPtr<WizardPageParameter> parameter(new WizardPageParameter());
    parameter->Load(children.GetItem(i));
    if (parameter->IsValid()) entries_[parameter->GetName()] = parameter;
  }
  return true;
}

SharedPtr<WizardPageParameter> WizardPageParametersCollection::Find(const std::string& name) const {
  auto found = entries_.find(name);
  return found == entries_.end() ? SharedPtr<WizardPageParameter>() : found->second;
}
