#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class OptionsApplication;

// The console's usage, which "--help" prints: its flags with their defaults.
extern const char kConsoleUsage[];
// Whether `arguments` (the program's name first) ask for the usage: "--help" is no flag of the
// console's own, so the framework's default parsing is free to take it.
bool AsksForConsoleUsage(const std::vector<std::string>& arguments);

// The console's command-line switches. ParseParam takes one parameter at a time, as the program
// passes them in order: a flag with its leading "/" or "-" removed (`isFlag`), or any other
// parameter. "NoSkin", "NoTray" and "ExtLoadTrace" compare with case; "Autoconnect",
// "MaintenanceMode", "mm" and "FullScreen" without. "Autoconnect" expects the next parameter to
// be its port, a decimal number from 1 to 4294967295; a valid port turns the tray on, anything
// else (a flag, 0, an overflow, a text) turns auto-connect off again. Other parameters, such as
// the "-minimaze" of the start-with-the-desktop entry, have no effect. A plain value.
class ConsoleCommandLineInfo {
 public:
  void ParseParam(std::string_view parameter, bool isFlag, bool isLast);
  // Every parameter after the program name, a flag being one that starts with "/" or "-".
  void ParseCommandLine(const std::vector<std::string>& arguments);
  // Copies the values every other part reads into the application options.
  void ApplyTo(OptionsApplication& options) const;

  bool IsSkinEnabled() const { return skinEnabled_; }
  bool IsTrayEnabled() const { return trayEnabled_; }
  bool IsExtendedLoadTrace() const { return extendedLoadTrace_; }
  bool IsAutoConnect() const { return autoConnect_; }
  bool IsMaintenanceMode() const { return maintenanceMode_; }
  bool IsFullScreen() const { return fullScreen_; }
  uint32_t GetAutoConnectPort() const { return autoConnectPort_; }

 private:
  bool skinEnabled_ = true;
  bool trayEnabled_ = true;
  bool extendedLoadTrace_ = false;
  bool autoConnect_ = false;
  bool expectingPort_ = false;
  bool maintenanceMode_ = false;
  bool fullScreen_ = false;
  uint32_t autoConnectPort_ = 0;
};
