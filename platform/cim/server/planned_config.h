#pragma once

// The CIM server's planned configuration: the file "cimserver_planned.conf" in the server's
// home folder, one "key=value" entry per line (CR LF or LF line ends, the last line may have
// none). A missing file gives the defaults below; an unknown key is refused.

#include <string>

#include "platform/cim/server/listener_url.h"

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
  // Indication subscriptions: the networks listener destinations may lie in (loopback alone by
  // default; see Listener_Networks), how many filters, destinations and subscriptions there may
  // be (each), how many indications wait for one destination before the oldest is dropped, how
  // often a failed delivery is tried again and after what pause, and how long one attempt may
  // take to connect, send and be answered. Counts and milliseconds from 1; retries from 0.
  Listener_Networks indication_destination_networks;       // indicationDestinationNetworks
  int max_indication_subscriptions = 64;                    // maxIndicationSubscriptions
  int indication_queue_length = 256;                        // indicationQueueLength
  int indication_retry_attempts = 3;                        // indicationRetryAttempts
  int indication_retry_interval_ms = 1000;                  // indicationRetryIntervalMilliseconds
  int indication_delivery_timeout_ms = 10000;               // indicationDeliveryTimeoutMilliseconds
  // The PEM certificates that vouch for https listeners; the system's trusted authorities when
  // empty. Relative paths are under the home.
  std::string indication_trust_file;                        // indicationTrustedCertificatesFile
};

inline constexpr const char* kPlannedConfigFile = "cimserver_planned.conf";

// Reads `path` over the defaults. False with a message naming the file, the line and the
// value when a line is malformed, its key is unknown or a value does not fit its key.
bool read_planned_config(const std::string& path, Planned_Config* config, std::string* error);

}  // namespace cimserver
