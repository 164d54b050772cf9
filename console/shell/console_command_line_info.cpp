/*
 * Turns the argument list into switches in three steps: ParseCommandLine strips the flag marks and
 * passes the parameters on in order, ParseParam sets the switches, and ApplyTo hands the results
 * to the application options. ParseParam remembers between calls that a port is due, so the order
 * of its calls matters.
 */
#include "console/shell/console_command_line_info.h"

#include <algorithm>
#include <charconv>

#include "console/services/options/options_application.h"
#include "foundation/values/text_compare.h"

const char kConsoleUsage[] =
    "usage: LumivaneManagementConsole [/NoSkin] [/NoTray] [/ExtLoadTrace] [/Autoconnect PORT]\n"
    "                                 [/MaintenanceMode | /mm] [/FullScreen]\n"
    "  Flags begin with \"/\" or \"-\"; NoSkin, NoTray and ExtLoadTrace are compared with case, the\n"
    "  others without. Any other parameter has no effect.\n"
    "  /NoSkin            draw no skin (default: skins drawn)\n"
    "  /NoTray            no tray icon, the window shown at start (default: in the tray)\n"
    "  /ExtLoadTrace      the extended trace of the start's loading (default off)\n"
    "  /Autoconnect PORT  connect at start to the server on 127.0.0.1 at PORT, 1 to 4294967295,\n"
    "                     and turn the tray on (default off)\n"
    "  /MaintenanceMode   the devices' maintenance menus (default off); /mm is the same\n"
    "  /FullScreen        start full screen, without the splash screen (default off)\n"
    "  --help             print this help and exit\n";

bool AsksForConsoleUsage(const std::vector<std::string>& arguments) {
  // Skips the program's name; an empty list has none to skip, and stepping past its end would be
  // undefined.
  return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), "--help") != arguments.end();
}

void ConsoleCommandLineInfo::ParseParam(std::string_view parameter, bool isFlag, bool /*isLast*/) {
  if (!isFlag) {
    if (!expectingPort_) return;
    expectingPort_ = false;
    uint32_t port = 0;
    const auto [end, error] = std::from_chars(parameter.data(), parameter.data() + parameter.size(), port);
    // The whole parameter must be digits: "3260x" stops the parse at the x and is rejected,
    // "4294967296" overflows, and an empty parameter has no digits at all.
    if (error != std::errc() || end != parameter.data() + parameter.size() || port == 0) {
      autoConnect_ = false;
      return;
    }
    autoConnectPort_ = port;
    // The later parameter wins: "/NoTray /Autoconnect 3260" ends with the tray on, "/Autoconnect
    // 3260 /NoTray" with it off.
    trayEnabled_ = true;
    return;
  }
  // A flag in the port's place cancels auto-connect but still takes effect itself, so
  // "/Autoconnect /FullScreen" starts full screen without connecting.
  if (expectingPort_) {
    expectingPort_ = false;
    autoConnect_ = false;
  }
  if (parameter == "NoSkin") {
    skinEnabled_ = false;
  } else if (parameter == "NoTray") {
    trayEnabled_ = false;
  } else if (parameter == "ExtLoadTrace") {
    extendedLoadTrace_ = true;
  } else if (EqualsIgnoringCase(parameter, "Autoconnect")) {
    autoConnect_ = true;
    expectingPort_ = true;
  } else if (EqualsIgnoringCase(parameter, "MaintenanceMode") || EqualsIgnoringCase(parameter, "mm")) {
    maintenanceMode_ = true;
  } else if (EqualsIgnoringCase(parameter, "FullScreen")) {
    fullScreen_ = true;
  }
}

void ConsoleCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view parameter = arguments[i];
    const bool isFlag = !parameter.empty() && (parameter[0] == '/' || parameter[0] == '-');
    ParseParam(isFlag ? parameter.substr(1) : parameter, isFlag, i + 1 == arguments.size());
  }
}

// Overwrites these six options even where a switch still has its default. The extended load trace
// is not among them and is read from this object.
void ConsoleCommandLineInfo::ApplyTo(OptionsApplication& options) const {
  options.SetSkinsAllowed(skinEnabled_);
  options.SetTrayAllowed(trayEnabled_);
  options.SetAutoConnect(autoConnect_);
  options.SetAutoConnectPort(static_cast<int32_t>(autoConnectPort_));
  options.SetMaintenanceMode(maintenanceMode_);
  options.SetFullScreen(fullScreen_);
}
