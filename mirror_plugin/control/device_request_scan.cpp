#include "mirror_plugin/control/device_request_scan.h"

#include <cstdio>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {

std::string DeviceRequestScan::Own() const {
  const char* value = pairs[index].value;
  return value != nullptr ? value : "";
}

const char* DeviceRequestScan::Find(const char* name, uint32_t from) const {
  for (uint32_t i = from; i < count; ++i) {
    if (ssc::EqualsNoCase(pairs[i].name, name)) return pairs[i].value != nullptr ? pairs[i].value : "";
  }
  return nullptr;
}

uint32_t DeviceRequestScan::Unsigned(const char* text) {
  unsigned value = 0;
  if (text == nullptr || std::sscanf(text, "%u", &value) != 1) return 0;
  return value;
}

uint16_t DeviceRequestScan::TcpPort(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  uint32_t port = 0;
  for (const char* digit = text; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return 0;
    port = port * 10 + static_cast<uint32_t>(*digit - '0');
    if (port > 0xFFFF) return 0;
  }
  return static_cast<uint16_t>(port);
}

bool DeviceRequestScan::Text(const char* name, uint32_t from, std::string* out) const {
  const char* value = Find(name, from);
  *out = value != nullptr ? value : "";
  if (out->size() <= kPairTextCapacity) return true;
  LogAlways("The value of '%s' is longer than %u characters.", name,
            static_cast<unsigned>(kPairTextCapacity));
  state.text = kCannotComplete;
  return false;
}

}  // namespace duplane
