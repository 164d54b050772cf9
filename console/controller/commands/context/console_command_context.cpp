#include "console/controller/commands/context/console_command_context.h"

#include "console/services/localization/localization_manager.h"

std::string ConsoleCommandContext::GetParameterValue(const std::string& name) const {
  return values_.GetValue(name);
}

void ConsoleCommandContext::GetParameterAt(int index, std::string& name, std::string& value) const {
  name.clear();
  value.clear();
  if (index < 0 || index >= values_.GetCount()) return;
  name = values_.GetNameAt(index);
  value = values_.GetValueAt(index);
}

std::string ConsoleCommandContext::GetParameterName(int index) const {
  return index < 0 || index >= values_.GetCount() ? std::string() : values_.GetNameAt(index);
}

void ConsoleCommandContext::SetParameterValue(const std::string& name, const std::string& value) {
  values_.SetValue(name, value);
}

const ILanguageDataProvider* ConsoleCommandContext::GetLanguageDataProvider() const {
  return &GetLocalizationManager();
}

void ConsoleCommandContext::CopyFrom(const IParameters* source) {
  if (source == nullptr) return;
  for (int i = 0; i < source->GetParameterCount(); ++i) {
    std::string name;
    std::string value;
    source->GetParameterAt(i, name, value);
    if (!name.empty()) values_.SetValue(name, value);
  }
}
