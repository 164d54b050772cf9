#pragma once

#include <string>
#include <utility>
#include <vector>

class CLVResponse;
class HostID;
class ICustomCommandReceiver;

namespace LumivaneFacade {

// One command function's command: its name, module id ("" for none) and parameters in the
// order they are added. A plain value of the command functions.
struct Command {
  explicit Command(std::string commandName, std::string module = "")
      : name(std::move(commandName)), moduleId(std::move(module)) {}

  std::string name;
  std::string moduleId;
  std::vector<std::pair<std::string, std::string>> params;
  // A parameter document whose children follow the parameters ("" for none).
  std::string importedParams;

  Command& Param(std::string paramName, std::string value) {
    params.emplace_back(std::move(paramName), std::move(value));
    return *this;
  }
};

// The channel of the server's main connection (CLVSocketsStorage::kMainChannel), on which most
// command functions send.
inline constexpr unsigned kMain = 0;

// Which facades carry a command function.
enum class Carried {
  kConsoleOnly,
  kBoth,            // also the automation library's
  kAutomationOnly,  // the automation library's alone (the console's table has no line for it)
};

// The frame of every command function: 1 for a null response, for a console-only command in
// the automation profile, or for an automation-only one in the console's; otherwise builds the command, sends it on `channel` with the profile's
// time-out (streaming the reply to `receiver` when given) and returns the table's result.
int Exchange(const HostID& host, CLVResponse* response, const Command& command, unsigned channel,
             Carried carried, ICustomCommandReceiver* receiver = nullptr);

// Builds `command` and sends it on `channel` with `timeout`, reading the reply (streaming it to
// `receiver` when given). A value that XML cannot carry (a NUL) refuses the command unsent.
int ExchangeRaw(const HostID& host, CLVResponse* response, const Command& command, int timeout,
                unsigned channel, ICustomCommandReceiver* receiver = nullptr);

// "yes" or "no".
inline std::string YesNo(bool flag) { return flag ? "yes" : "no"; }

}  // namespace LumivaneFacade
