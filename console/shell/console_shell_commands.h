#pragma once

// The commands of the main window and its tray menu, by their resource numbers.
namespace shell_command {
inline constexpr int kShowConsole = 32791;        // bring the console back (tray, second start)
inline constexpr int kExitFromTray = 32792;
inline constexpr int kExit = 32842;
inline constexpr int kAppExit = 57665;            // the framework's Exit command
inline constexpr int kStartupSwitchMenu = 33350;  // "start with the desktop", menu bar entry
inline constexpr int kStartupSwitchTray = 33752;  // the same, tray menu entry
inline constexpr int kStartupSwitchOther = 33351;
}  // namespace shell_command
