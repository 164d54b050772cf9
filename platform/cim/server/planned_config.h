#pragma once

// The CIM server's planned configuration: the file "cimserver_planned.conf" in the server's
// home folder, one "key=value" entry per line (CR LF or LF line ends, the last line may have
// none). A missing file gives the defaults below; unknown keys are ignored.

#include <string>

namespace cimserver {

struct Planned_Config {
  int http_port = 5988;
  int https_port = 5989;
  bool enable_http = true;
  bool enable_https = true;
  bool enable_authentication = true;
  bool slp = false;
  std::string ssl_client_verification_mode = "disabled";
  std::string certificate_path;  // sslCertificateFilePath; relative paths are under the home
  std::string key_path;          // sslKeyFilePath
};

inline constexpr const char* kPlannedConfigFile = "cimserver_planned.conf";

// Reads `path` over the defaults. False with a message naming the file, the line and the
// value when a line is malformed or a value does not fit its key.
bool read_planned_config(const std::string& path, Planned_Config* config, std::string* error);

}  // namespace cimserver
