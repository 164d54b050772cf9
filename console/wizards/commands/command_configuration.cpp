/*
 * Reads the page descriptions of a command's configuration and serves them by index. Load rebuilds
 * the list in document order, and GetPage hands out shared pointers from it.
 */
#include "console/wizards/commands/command_configuration.h"

#include <stdexcept>

#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "foundation/xml/element.h"

CommandConfiguration::CommandConfiguration() = default;
CommandConfiguration::~CommandConfiguration() = default;

bool CommandConfiguration::Load(const xml::XmlElement& element) {
  pages_.clear();
  ForEachChildNamed(element, "page", true, [this](const xml::XmlElement& child) {
    SharedPtr<WizardPageDescriptor> page(new WizardPageDescriptor());
    page->Load(child);
    // A page that did not load is left out, so indexes count loaded pages only and Load still
    // succeeds.
    if (page->IsLoaded()) pages_.push_back(page);
  });
  return true;
}

SharedPtr<WizardPageDescriptor> CommandConfiguration::GetPage(int index) const {
  if (index < 0 || index >= GetPageCount()) {
    throw std::invalid_argument(std::string("configuration page index ").append(std::to_string(index)));
  }
  return pages_[static_cast<std::size_t>(index)];
}
