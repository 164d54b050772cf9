#include "console/plugins/named_commands/server_command.h"

#include <cctype>

#include "console/controller/waited_command.h"
#include "foundation/values/text_compare.h"

namespace NamedCommands {
bool Is(std::string_view name, std::string_view known) { return EqualsIgnoringCase(name, known); }

const Entry* Find(Table table, std::string_view name) {
  for (const Entry& entry : table) {
    if (Is(name, entry.name)) return &entry;
  }
  return nullptr;
}

unsigned LeadingNumber(const std::string& text) {
  unsigned value = 0;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0 || value > 100000000u) break;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

Outcome Send(const HostID& server, const LVCommandBuilder& command, const std::string& text, CLVResponse& reply) {
  switch (SendWaitedCommand(server, command, text, reply)) {
    case WaitedCommandOutcome::kSucceeded: return Outcome::kSucceeded;
    case WaitedCommandOutcome::kConnectionLost: return Outcome::kConnectionLost;
    case WaitedCommandOutcome::kRefused: break;
  }
  return Outcome::kRefused;
}

}  // namespace NamedCommands
