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
  // Bounds of the HTTP side (Connection_Limits, Http_Limits): connections at once (a quarter
  // of them kept for connections whose requests authenticate), the time a request has to
  // arrive whole, the wait for a kept-alive connection's next request, and the time running
  // requests get to finish when the server stops. Counts and seconds from 1.
  int max_connections = 64;            // maxConnections
  int request_read_seconds = 30;       // requestReadSeconds
  int idle_connection_seconds = 60;    // idleConnectionSeconds
  int shutdown_grace_seconds = 10;     // shutdownGraceSeconds
  // The wait before answering a source's first wrong credentials, doubled with each further one
  // in a row up to the limit. Milliseconds from 1.
  int failed_login_delay_ms = 250;          // failedLoginDelayMilliseconds
  int failed_login_delay_limit_ms = 8000;   // failedLoginDelayLimitMilliseconds
};

inline constexpr const char* kPlannedConfigFile = "cimserver_planned.conf";

// Reads `path` over the defaults. False with a message naming the file, the line and the
// value when a line is malformed or a value does not fit its key.
bool read_planned_config(const std::string& path, Planned_Config* config, std::string* error);

}  // namespace cimserver
