/*
 * Reads the commands of a wizard description together with the condition that guards them.
 * ReadWizardCommand picks the class by element name: an if element has a guard and child commands,
 * while a command element stands for itself without a guard. Both add through AddCommandOf, which
 * drops commands without a name.
 */
#include "console/wizards/commands/wizard_command_condition.h"

#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

WizardCommandCondition::WizardCommandCondition() : commands_(new Commands()) {}
WizardCommandCondition::~WizardCommandCondition() = default;

bool WizardCommandCondition::Load(const xml::XmlElement& element) {
  if (!WizardCondition::Load(element)) return false;
  // Without a valid guard the children are not read, so its commands cannot run unguarded; the
  // load itself still counts as done.
  if (!IsValid()) return true;
  ForEachChildNamed(element, "command", true,
                    [this](const xml::XmlElement& child) { AddCommandOf(child); });
  return true;
}

bool WizardCommandCondition::IsValid() const {
  return !IsUnconditional() && WizardCondition::IsValid();
}

void WizardCommandCondition::Localize(const ILanguageDataProvider* provider) {
  WizardCondition::Localize(provider);
  for (const auto& command : *commands_) command->Localize(provider);
}

SharedPtr<WizardCommandDescriptor> WizardCommandCondition::GetCommand(int index) const {
  // An index out of range gives a null pointer, not an exception, so callers must check.
  if (index < 0 || index >= GetCommandCount()) return {};
  return (*commands_)[static_cast<size_t>(index)];
}

void WizardCommandCondition::AddCommandOf(const xml::XmlElement& element) {
  SharedPtr<WizardCommandDescriptor> command(new WizardCommandDescriptor());
  command->Load(element);
  if (command->HasName()) commands_->push_back(command);
}

bool WizardCommandConditionEmpty::Load(const xml::XmlElement& element) {
  // The base Load is not called, because a bare command element describes no condition.
  if (!element.IsValid()) return false;
  if (EqualsIgnoringCase(element.GetName(), "command")) AddCommandOf(element);
  return true;
}

SharedPtr<WizardCommandCondition> ReadWizardCommand(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  const std::string name = element.GetName();
  SharedPtr<WizardCommandCondition> command;
  if (name == "if") {
    command = SharedPtr<WizardCommandCondition>(new WizardCommandCondition());
  } else if (name == "command") {
    command = SharedPtr<WizardCommandCondition>(new WizardCommandConditionEmpty());
  } else {
    return {};
  }
  command->Load(element);
  // A null result means an invalid element, another element name or an invalid guard. A nameless
  // command element still gives a condition, with no commands in it.
  return command->IsValid() ? command : SharedPtr<WizardCommandCondition>();
}
