/*
 * Turns a configuration element into an ordered list of loaded page descriptors, which GetPage
 * then hands out by a checked index.
 */
#include "console/wizards/validators/command_configuration.h"

#include <stdexcept>

#include "console/wizards/description/wizard_page_descriptor.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

// Defined here, where WizardPageDescriptor is a complete type, because the header only
// forward-declares it.
CommandConfiguration::CommandConfiguration() = default;
CommandConfiguration::~CommandConfiguration() = default;

bool CommandConfiguration::Load(const xml::XmlElement& element) {
  // Cleared before the validity check, so a failed load drops the earlier pages too.
  pages_.clear();
  if (!element.IsValid()) return false;
  const xml::XmlNodeList children = element.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (!child.IsValid() || !EqualsIgnoringCase(child.GetName(), "page")) continue;
    SharedPtr<WizardPageDescriptor> page(new WizardPageDescriptor());
    page->Load(child);
    // A page that does not load is skipped without failing the whole load, so indexes count the
    // kept pages only.
    if (page->IsLoaded()) pages_.push_back(page);
  }
  return true;
}

SharedPtr<WizardPageDescriptor> CommandConfiguration::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) {
    throw std::out_of_range("no configuration page " + std::to_string(index));
  }
  return pages_[static_cast<std::size_t>(index)];
}
