#include "console/wizards/description/wizard_descriptor.h"

#include <exception>
#include <stdexcept>

#include "console/plugins/expressions/description_reading.h"
#include "console/services/log_manager.h"
#include "console/wizards/commands/wizard_command_condition.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

constexpr size_t kLoggedReasonLength = 256;

// Appends the well-formed commands of a command section, in document order.
void ReadCommands(const xml::XmlElement& section, WizardDescriptor::Commands& into) {
  ForEachChildElement(section, [&into](const xml::XmlElement& child) {
    SharedPtr<WizardCommandCondition> command = ReadWizardCommand(child);
    if (command.Get() != nullptr) into.push_back(command);
  });
}

// Appends the page `element` describes when it loads.
void ReadPage(const xml::XmlElement& element, WizardDescriptor::Pages& into) {
  SharedPtr<WizardPageDescriptor> page(new WizardPageDescriptor());
  page->Load(element);
  if (page->IsLoaded()) into.push_back(page);
}

}  // namespace

WizardDescriptor::WizardDescriptor() : beforeAddValidators_(new Validators()) {}
WizardDescriptor::~WizardDescriptor() = default;

bool WizardDescriptor::Load(const xml::XmlElement& element) { return Load(element, SharedPages()); }

bool WizardDescriptor::Load(const xml::XmlElement& element, const SharedPages& shared) {
  loaded_ = false;
  if (!element.IsValid()) return false;
  try {
    name_ = element.GetAttribute("name", "");
    deviceType_ = element.GetAttribute("deviceType", "");
    defaultHelpId_ = element.GetAttribute("defaultHelpID", "");
    const xml::XmlElement beforeAdd = FirstChildNamed(element, "onWizardBeforeAddDevice", false);
    ReadCommands(FirstChildNamed(beforeAdd, "execute", false), beforeAddCommands_);
    ReadValidatorConditions(FirstChildNamed(beforeAdd, "validators", false),
                            *beforeAddValidators_);
    ReadCommands(FirstChildNamed(element, "onWizardRollBack", false), rollBackCommands_);
    ReadCommands(FirstChildNamed(element, "onWizardFinished", false), finishedCommands_);
    ForEachChildElement(element, [&](const xml::XmlElement& child) {
      if (child.GetName() == "page") return ReadPage(child, pages_);
      if (child.GetName() != "pages") return;
      const std::string set = child.GetAttribute("use", "");
      const auto found = shared.find(set);
      if (found == shared.end()) throw std::invalid_argument("No shared pages named '" + set + "'.");
      pages_.insert(pages_.end(), found->second.begin(), found->second.end());
    });
  } catch (const std::exception& error) {
    GetLogManager().LogError(0, "Failed to load wizard %s. %s", name_.c_str(),
                             std::string(error.what()).substr(0, kLoggedReasonLength).c_str());
    return false;
  }
  loaded_ = true;
  return true;
}

void WizardDescriptor::LoadSharedPages(const xml::XmlElement& wizards, SharedPages& into) {
  ForEachChildNamed(wizards, "sharedPages", false, [&](const xml::XmlElement& set) {
    const std::string name = set.GetAttribute("name", "");
    if (name.empty()) return;
    Pages pages;
    try {
      ForEachChildNamed(set, "page", false, [&](const xml::XmlElement& page) { ReadPage(page, pages); });
    } catch (const std::exception& error) {
      GetLogManager().LogError(0, "Failed to load the shared pages %s. %s", name.c_str(),
                               std::string(error.what()).substr(0, kLoggedReasonLength).c_str());
    }
    into[name] = std::move(pages);
  });
}

void WizardDescriptor::Localize(const ILanguageDataProvider* provider) {
  for (const auto& condition : *beforeAddValidators_) condition->Localize(provider);
  for (const Commands* commands : {&beforeAddCommands_, &rollBackCommands_, &finishedCommands_}) {
    for (const auto& command : *commands) command->Localize(provider);
  }
}
