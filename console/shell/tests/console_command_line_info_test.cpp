// The console's command line: flags with and without case, the auto-connect port, and what the
// parameters leave in the application options.
#include "console/shell/console_command_line_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/services/options/options_application.h"

namespace {

struct Case {
  std::vector<std::string> parameters;
  bool skin, tray, autoConnect, maintenance, fullScreen, loadTrace;
  uint32_t port;
};

TEST(ConsoleCommandLineInfo, FollowsTheTableOfFlagsAndPorts) {
  const Case cases[] = {
      {{}, true, true, false, false, false, false, 0},
      {{"/Autoconnect", "3261"}, true, true, true, false, false, false, 3261},
      // A valid port turns the tray back on, even after NoTray.
      {{"/NoTray", "/Autoconnect", "3261"}, true, true, true, false, false, false, 3261},
      {{"/NoTray"}, true, false, false, false, false, false, 0},
      // A flag where the port was expected ends auto-connect, and is examined itself.
      {{"/Autoconnect", "/NoSkin"}, false, true, false, false, false, false, 0},
      {{"/Autoconnect", "0"}, true, true, false, false, false, false, 0},
      {{"/Autoconnect", "4294967296"}, true, true, false, false, false, false, 0},
      {{"/Autoconnect", "4294967295"}, true, true, true, false, false, false, 4294967295u},
      {{"/Autoconnect", "12ab"}, true, true, false, false, false, false, 0},
      {{"/Autoconnect"}, true, true, true, false, false, false, 0},
      // Without case: Autoconnect, MaintenanceMode, mm, FullScreen; with case: the others.
      {{"-autoconnect", "80"}, true, true, true, false, false, false, 80},
      {{"/FULLSCREEN"}, true, true, false, false, true, false, 0},
      {{"/mm"}, true, true, false, true, false, false, 0},
      {{"/MM"}, true, true, false, true, false, false, 0},
      {{"/maintenancemode"}, true, true, false, true, false, false, 0},
      {{"/noskin"}, true, true, false, false, false, false, 0},
      {{"/notray"}, true, true, false, false, false, false, 0},
      {{"-ExtLoadTrace"}, true, true, false, false, false, true, 0},
      // The start-with-the-desktop entry's parameter is nobody's flag.
      {{"-minimaze"}, true, true, false, false, false, false, 0},
      {{"3261"}, true, true, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"LumivaneManagementConsole"};
    arguments.insert(arguments.end(), c.parameters.begin(), c.parameters.end());
    ConsoleCommandLineInfo info;
    info.ParseCommandLine(arguments);
    std::string label;
    for (const std::string& parameter : c.parameters) label.append(parameter).append(" ");
    EXPECT_EQ(info.IsSkinEnabled(), c.skin) << label;
    EXPECT_EQ(info.IsTrayEnabled(), c.tray) << label;
    EXPECT_EQ(info.IsAutoConnect(), c.autoConnect) << label;
    EXPECT_EQ(info.IsMaintenanceMode(), c.maintenance) << label;
    EXPECT_EQ(info.IsFullScreen(), c.fullScreen) << label;
    EXPECT_EQ(info.IsExtendedLoadTrace(), c.loadTrace) << label;
    EXPECT_EQ(info.GetAutoConnectPort(), c.port) << label;
  }
}

TEST(ConsoleCommandLineInfo, CopiesItsValuesIntoTheApplicationOptions) {
  ConsoleCommandLineInfo info;
  info.ParseCommandLine({"console", "/NoSkin", "/mm", "/FullScreen", "/Autoconnect", "3270"});
  OptionsApplication options;
  options.SetDefaults();
  info.ApplyTo(options);
  EXPECT_FALSE(options.IsSkinsAllowed());
  EXPECT_TRUE(options.IsTrayAllowed());
  EXPECT_TRUE(options.IsAutoConnect());
  EXPECT_EQ(options.GetAutoConnectPort(), 3270);
  EXPECT_TRUE(options.IsMaintenanceMode());
  EXPECT_TRUE(options.IsFullScreen());
  // The address is the options' own: the command line never changes it.
  EXPECT_EQ(options.GetAutoConnectAddress(), "127.0.0.1");
}

}  // namespace
