#include "platform/storage_service/daemon/command_line.h"

#include <charconv>

#include "platform/os/net.h"

namespace storage_service {
namespace {

template <typename Number>
bool ParseNumber(const std::string& text, Number max, Number* value) {
  auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result == std::errc() && end == text.data() + text.size() && *value <= max;
}

}  // namespace

std::optional<NodeSettings> ParseCommandLine(const std::vector<std::string>& arguments,
                                             std::string* error) {
  NodeSettings settings;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (i + 1 >= arguments.size()) {
      *error = "option " + option + " needs a value";
      return std::nullopt;
    }
    const std::string& value = arguments[++i];
    auto port = [&](uint16_t* slot) {
      uint16_t parsed = 0;
      if (!ParseNumber<uint16_t>(value, 65535, &parsed)) {
        *error = "option " + option + " takes a port from 0 to 65535, not '" + value + "'";
        return false;
      }
      *slot = parsed;
      return true;
    };
    if (option == "--data") {
      if (value.empty() || value[0] != '/') {
        *error = "option --data takes an absolute folder, not '" + value + "'";
        return std::nullopt;
      }
      settings.data_folder = value;
    } else if (option == "--plugin") {
      if (value.empty() || value[0] != '/') {
        *error = "option --plugin takes an absolute file, not '" + value + "'";
        return std::nullopt;
      }
      settings.extra_plugins.push_back(value);
    } else if (option == "--listen") {
      if (!os::ParseIpv4(value)) {
        *error = "option --listen takes a numeric IPv4 address, not '" + value + "'";
        return std::nullopt;
      }
      settings.listen_address = value;
    } else if (option == "--control-port") {
      if (!port(&settings.control_port)) return std::nullopt;
    } else if (option == "--service-port") {
      if (!port(&settings.service_port)) return std::nullopt;
    } else if (option == "--iscsi-port") {
      if (!port(&settings.iscsi_port)) return std::nullopt;
    } else if (option == "--discovery-port") {
      uint16_t discovery = 0;
      if (!port(&discovery)) return std::nullopt;
      settings.discovery_port = discovery;
    } else if (option == "--demo-image") {
      uint64_t megabytes = 0;
      if (!ParseNumber<uint64_t>(value, uint64_t(1) << 30, &megabytes) || megabytes == 0) {
        *error = "option --demo-image takes a size in MiB from 1, not '" + value + "'";
        return std::nullopt;
      }
      settings.demo_image_mib = megabytes;
    } else if (option == "--max-connections" || option == "--max-connections-per-peer" ||
               option == "--login-time-limit" || option == "--scsi-send-timeout" ||
               option == "--initiator-retry-limit") {
      uint32_t number = 0;
      if (!ParseNumber<uint32_t>(value, 1000000, &number) || number == 0) {
        *error = "option " + option + " takes a number from 1 to 1000000, not '" + value + "'";
        return std::nullopt;
      }
      if (option == "--max-connections") {
        settings.max_connections = number;
      } else if (option == "--max-connections-per-peer") {
        settings.max_connections_per_peer = number;
      } else if (option == "--scsi-send-timeout") {
        settings.scsi_command_send_timeout_seconds = number;
      } else if (option == "--initiator-retry-limit") {
        settings.initiator_retry_limit_ms = number;
      } else {
        settings.login_time_limit = std::chrono::seconds(number);
      }
    } else {
      *error = "unknown option '" + option + "'";
      return std::nullopt;
    }
  }
  if (settings.data_folder.empty()) {
    *error = "option --data is required";
    return std::nullopt;
  }
  return settings;
}

}  // namespace storage_service
