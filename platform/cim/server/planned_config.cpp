#include "platform/cim/server/planned_config.h"

#include <fstream>
#include <sstream>

#include "platform/cim/framework/text_compare.h"

namespace cimserver {
namespace {

bool boolean(const std::string& text, bool* out) {
  if (cimple::equal_ignoring_case(text, "true")) {
    *out = true;
    return true;
  }
  if (cimple::equal_ignoring_case(text, "false")) {
    *out = false;
    return true;
  }
  return false;
}

bool port(const std::string& text, int* out) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  int value = std::stoi(text);
  if (value > 65535) return false;
  *out = value;
  return true;
}

// A whole number from 1 to 100000.
bool count(const std::string& text, int* out) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  int value = std::stoi(text);
  if (value < 1 || value > 100000) return false;
  *out = value;
  return true;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = s.find_first_not_of(" \t");
  return start == std::string::npos ? "" : s.substr(start);
}

}  // namespace

bool read_planned_config(const std::string& path, Planned_Config* config, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    auto where = [&] { return "'" + path + "' line " + std::to_string(number); };
    if (equals == std::string::npos || equals == 0) {
      *error = where() + ": expected key=value, found '" + line + "'";
      return false;
    }
    std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    bool ok = true;
    if (key == "httpPort") {
      ok = port(value, &config->http_port);
    } else if (key == "httpsPort") {
      ok = port(value, &config->https_port);
    } else if (key == "enableHttpConnection") {
      ok = boolean(value, &config->enable_http);
    } else if (key == "enableHttpsConnection") {
      ok = boolean(value, &config->enable_https);
    } else if (key == "enableAuthentication") {
      ok = boolean(value, &config->enable_authentication);
    } else if (key == "slp") {
      ok = boolean(value, &config->slp);
    } else if (key == "sslClientVerificationMode") {
      config->ssl_client_verification_mode = value;
    } else if (key == "sslCertificateFilePath") {
      config->certificate_path = value;
    } else if (key == "sslKeyFilePath") {
      config->key_path = value;
    } else if (key == "maxConnections") {
      ok = count(value, &config->max_connections);
    } else if (key == "requestReadSeconds") {
      ok = count(value, &config->request_read_seconds);
    } else if (key == "idleConnectionSeconds") {
      ok = count(value, &config->idle_connection_seconds);
    } else if (key == "shutdownGraceSeconds") {
      ok = count(value, &config->shutdown_grace_seconds);
    } else if (key == "failedLoginDelayMilliseconds") {
      ok = count(value, &config->failed_login_delay_ms);
    } else if (key == "failedLoginDelayLimitMilliseconds") {
      ok = count(value, &config->failed_login_delay_limit_ms);
    } else if (key == "indicationDestinationNetworks") {
      std::string why;
      if (!config->indication_destination_networks.parse(value, &why)) {
        *error = where() + ": " + why + " in indicationDestinationNetworks";
        return false;
      }
    } else if (key == "maxIndicationSubscriptions") {
      ok = count(value, &config->max_indication_subscriptions);
    } else if (key == "indicationQueueLength") {
      ok = count(value, &config->indication_queue_length);
    } else if (key == "indicationRetryAttempts") {
      ok = value == "0" || count(value, &config->indication_retry_attempts);
      if (value == "0") config->indication_retry_attempts = 0;
    } else if (key == "indicationRetryIntervalMilliseconds") {
      ok = count(value, &config->indication_retry_interval_ms);
    } else if (key == "indicationTrustedCertificatesFile") {
      config->indication_trust_file = value;
    } else if (key == "indicationDeliveryTimeoutMilliseconds") {
      ok = count(value, &config->indication_delivery_timeout_ms);
    } else {
      // A misspelt key would leave its setting at the default unnoticed (authentication on or
      // off, a port, a certificate): the server does not start on it.
      *error = where() + ": '" + key + "' is no key of the planned configuration";
      return false;
    }
    if (!ok) {
      *error = where() + ": '" + value + "' is not a valid value of " + key;
      return false;
    }
  }
  return true;
}

}  // namespace cimserver
