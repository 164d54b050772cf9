#include "console/controller/commands/console_command_parameters.h"

ConsoleCommandParameters::ConsoleCommandParameters(const IParameters* source) {
  if (source == nullptr) return;
  const int count = source->GetParameterCount();
  for (int index = 0; index < count; ++index) {
    std::string name;
    std::string value;
    source->GetParameterAt(index, name, value);
    SetParameter(name, value);
  }
}

std::string ConsoleCommandParameters::GetParameter(const std::string& name) const { return values_.GetValue(name); }

void ConsoleCommandParameters::GetParameterAt(int index, std::string& name, std::string& value) const {
  name.clear();
  value.clear();
  if (!Inside(index)) return;
  name = values_.GetNameAt(index);
  value = values_.GetValueAt(index);
}

std::string ConsoleCommandParameters::GetParameterName(int index) const {
  return Inside(index) ? values_.GetNameAt(index) : std::string();
}

void ConsoleCommandParameters::SetParameter(const std::string& name, const std::string& value) {
  values_.SetValue(name, value);
}
