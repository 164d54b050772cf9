#include "provider_config/smis_configurator/command_line_info.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualsNoCase(std::string_view text, std::string_view word) {
  return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

void LocalCommandLineInfo::ParseParam(std::string_view param, bool flag, bool /*last*/) {
  if (m_expectConfigFile) {
    // The path is kept whole, however long it is.
    m_configFile = std::string(param);
    m_expectConfigFile = false;
    return;
  }
  if (!flag) return;
  if (EqualsNoCase(param, "configfile")) m_expectConfigFile = true;
  if (EqualsNoCase(param, "norestart")) m_noRestart = true;
}

void LocalCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // The argument after configfile is a path and is taken as it stands: an absolute path begins
    // with the switch prefix "/".
    const bool flag =
        !m_expectConfigFile && !argument.empty() && (argument.front() == '-' || argument.front() == '/');
    if (flag) argument.remove_prefix(1);
    ParseParam(argument, flag, i + 1 == arguments.size());
  }
}
