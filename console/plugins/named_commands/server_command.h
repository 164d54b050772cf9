#pragma once

#include <span>
#include <string>
#include <string_view>

class CLVResponse;
class HostID;
class IDevice;
class LVCommandBuilder;

// What the named commands share: the comparison of their names and one control command sent
// through the console's wait dialog for server operations.
namespace NamedCommands {

// The name compared without regard to case.
bool Is(std::string_view name, std::string_view known);

// One named command of a device kind: the callback id a plug-in description's menu item names
// instead of a console command, and what it runs for the device of `server`, answering whether
// the command counts as handled (the server is then refreshed).
struct Entry {
  const char* name;
  bool (*run)(const HostID& server, IDevice& device);
};
using Table = std::span<const Entry>;

// The entry of `name` in `table`, the name compared without regard to case; null when the table
// has none, so a menu item of that name has nothing to run.
const Entry* Find(Table table, std::string_view name);

// The leading decimal digits of `text`; 0 when it starts with none.
unsigned LeadingNumber(const std::string& text);

enum class Outcome { kSucceeded, kConnectionLost, kRefused };

// Sends `command` on the server's main connection behind the modal wait dialog (text `text`,
// 30 s), the reply read into `reply` (whose result key and accepted status the caller set).
// A transport failure runs the controller's lost-connection handling for the server; a refusal
// is only answered, the caller shows it. UI thread.
Outcome Send(const HostID& server, const LVCommandBuilder& command, const std::string& text, CLVResponse& reply);

}  // namespace NamedCommands
