#pragma once

// The command line of the GUI configurator: the switch "configfile" (with "-" or "/", any letter
// case) takes the next argument as it stands, whatever its form ("/norestart" too), as the path
// of the configuration file to edit; the switch "norestart" saves without restarting the CIM
// server's service. Everything else, and both words without a prefix, changes nothing.

#include <string>
#include <string_view>
#include <vector>

class LocalCommandLineInfo {
 public:
  // One argument: `param` without its switch prefix when `flag` is set; `last` for the last
  // argument of the line.
  void ParseParam(std::string_view param, bool flag, bool last);
  // Every argument after the program's name, in order.
  void ParseCommandLine(const std::vector<std::string>& arguments);

  std::string m_configFile;
  bool m_expectConfigFile = false;
  bool m_noRestart = false;
};
