/*
 * Keeps a command's named parameters in a value list of its own, filled from another parameter set
 * or one by one, and reads them back by name or position.
 */
#include "console/pages/controls/console_command_parameters.h"

ConsoleCommandParameters::ConsoleCommandParameters(const IParameters* source) {
  // A null source gives an empty set.
  if (source == nullptr) return;
  const unsigned count = source->GetParameterCount();
  for (unsigned position = 0; position < count; ++position) {
    std::string name;
    std::string value;
    source->GetParameterAt(position, name, value);
    SetParameter(name, value);
  }
}

std::string ConsoleCommandParameters::GetParameter(const std::string& name) const { return values_.GetValue(name); }

void ConsoleCommandParameters::GetParameterAt(unsigned position, std::string& name, std::string& value) const {
  // Cleared first, so a position outside the set returns two empty strings and not the caller's
  // old values.
  name.clear();
  value.clear();
  if (!Inside(position)) return;
  name = values_.GetNameAt(static_cast<int>(position));
  value = values_.GetValueAt(static_cast<int>(position));
}

std::string ConsoleCommandParameters::GetParameterName(unsigned position) const {
  // The range is checked while the position is still unsigned, before the cast to int.
  return Inside(position) ? values_.GetNameAt(static_cast<int>(position)) : std::string();
}

unsigned ConsoleCommandParameters::GetParameterCount() const { return static_cast<unsigned>(values_.GetCount()); }

void ConsoleCommandParameters::SetParameter(const std::string& name, const std::string& value) {
  values_.SetValue(name, value);
}
