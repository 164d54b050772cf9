#include "console/controller/commands/context/console_command_result.h"

void ConsoleCommandResult::GetParameterAt(int index, std::string& name, std::string& value) const {
  name.clear();
  value.clear();
  if (index < 0 || index >= values_.GetCount()) return;
  name = values_.GetNameAt(index);
  value = values_.GetValueAt(index);
}

std::string ConsoleCommandResult::GetParameterName(int index) const {
  return index < 0 || index >= values_.GetCount() ? std::string() : values_.GetNameAt(index);
}
