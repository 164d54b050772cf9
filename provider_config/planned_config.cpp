#include <string>

#include "platform/os/file_system.h"
#include "provider_config/configuration_manager.h"

// The CIM server reads this file as its configuration when it next starts: the fixed ports, the
// certificate and key it serves HTTPS with (empty paths: HTTP alone) and authentication on.
bool ConfigurationManager::WritePlannedCimServerConfig(const SslFilePair& files) {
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
