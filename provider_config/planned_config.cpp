#include <string>
#include <utility>

#include "platform/os/file_system.h"
#include "provider_config/configuration_manager.h"

namespace {

// Why `value` cannot stand as a value of the planned configuration, whose reader takes one
// `name=value` a line and trims blanks, TABs and a CR from both ends of the value: a line break
// or NUL would end the line (and let the rest of the value be read as settings of its own), and
// blanks at either end would be lost. Empty when it can.
std::string PlannedValueFault(const std::string& value) {
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return "holds a line break or a NUL";
  constexpr const char* kTrimmed = " \t";
  if (!value.empty() && (value.find_first_of(kTrimmed) == 0 || value.find_last_of(kTrimmed) == value.size() - 1)) {
    return "begins or ends with a blank or a TAB";
  }
  return {};
}

}  // namespace

// The CIM server reads this file as its configuration when it next starts: the fixed ports, the
// certificate and key it serves HTTPS with (empty paths: HTTP alone) and authentication on.
bool ConfigurationManager::WritePlannedCimServerConfig(const SslFilePair& files, std::string* why) {
  for (const auto& [name, value] : {std::pair<const char*, const std::string&>{"certificate path", files.certificatePath},
                                    std::pair<const char*, const std::string&>{"key path", files.keyPath}}) {
    if (const std::string fault = PlannedValueFault(value); !fault.empty()) {
      if (why != nullptr) *why = std::string("the ") + name + " " + fault;
      os::SetThreadError(os::kErrorInvalidParameter);
      return false;
    }
  }
  const std::string content = "httpPort=5988\r\n"
                              "slp=false\r\n"
                              "httpsPort=5989\r\n"
                              "sslClientVerificationMode=disabled\r\n"
                              "sslCertificateFilePath=" + files.certificatePath + "\r\n"
                              "enableAuthentication=true\r\n"
                              "enableHttpsConnection=true\r\n"
                              "enableHttpConnection=true\r\n"
                              "sslKeyFilePath=" + files.keyPath;
  return os::ReplaceFileContent(m_plannedConfigPath, content) == os::kErrorSuccess;
}
