/*
 * Reads the fields of a device request out of its pairs and turns them into texts, numbers and
 * ports. The number and text readers put the failure text into the shared request state
 * themselves, so a handler that gets false only has to return. Searches stop at `count`, which
 * ends before the first null name, so names are compared without a null check.
 */
#include "mirror_plugin/control/device_request_scan.h"

#include <optional>

#include "mirror_plugin/runtime/request_number.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {

std::string DeviceRequestScan::Own() const {
  const char* value = pairs[index].value;
  return value != nullptr ? value : "";
}

// Null means that the pair is missing, "" that it is there without a value; handlers rely on the
// difference. Of several pairs with the same name the first wins.
const char* DeviceRequestScan::Find(const char* name, uint32_t from) const {
  for (uint32_t i = from; i < count; ++i) {
    if (ssc::EqualsNoCase(pairs[i].name, name)) return pairs[i].value != nullptr ? pairs[i].value : "";
  }
  return nullptr;
}

const char* DeviceRequestScan::OwnName() const {
  return pairs[index].name != nullptr ? pairs[index].name : "";
}

bool DeviceRequestScan::Number(const char* name, uint32_t from, uint64_t fallback,
                               uint64_t largest, NumberNotation notation, uint64_t* out) const {
  const char* text = Find(name, from);
  if (text == nullptr) {
    *out = fallback;
    return true;
  }
  return Read(name, text, largest, notation, out);
}

bool DeviceRequestScan::Number(const char* name, uint32_t from, uint32_t fallback,
                               uint32_t* out) const {
  uint64_t value = 0;
  // The limit of UINT32_MAX makes the cast below lossless, and the local `value` leaves `*out`
  // untouched on failure.
  if (!Number(name, from, fallback, UINT32_MAX, NumberNotation::kDecimal, &value)) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool DeviceRequestScan::Number64(const char* name, uint32_t from, uint64_t fallback,
                                 uint64_t* out) const {
  return Number(name, from, fallback, UINT64_MAX, NumberNotation::kDecimal, out);
}

bool DeviceRequestScan::OwnNumber(uint32_t* out) const {
  uint64_t value = 0;
  if (!Read(OwnName(), Own().c_str(), UINT32_MAX, NumberNotation::kDecimal, &value)) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool DeviceRequestScan::OwnNumber64(uint64_t* out) const {
  return Read(OwnName(), Own().c_str(), UINT64_MAX, NumberNotation::kDecimal, out);
}

bool DeviceRequestScan::Read(const char* name, const char* text, uint64_t largest,
                             NumberNotation notation, uint64_t* out) const {
  if (const std::optional<uint64_t> value = ReadRequestNumber(text, largest, notation)) {
    *out = *value;
    return true;
  }
  // The value is shown cut: it comes from the request and may be long.
  LogAlways("The value '%.40s' of '%s' is no number that the field takes.", text, name);
  state.text = std::string("Failed: invalid value of '").append(name).append("'.");
  return false;
}

uint16_t DeviceRequestScan::TcpPort(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  uint32_t port = 0;
  for (const char* digit = text; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return 0;
    port = port * 10 + static_cast<uint32_t>(*digit - '0');
    // Checked after each digit, so `port` never exceeds 655359 and cannot overflow: "65535"
    // passes, "65536" gives 0.
    if (port > 0xFFFF) return 0;
  }
  return static_cast<uint16_t>(port);
}

bool DeviceRequestScan::Text(const char* name, uint32_t from, std::string* out) const {
  const char* value = Find(name, from);
  *out = value != nullptr ? value : "";
  // 259 characters pass, 260 are refused. A missing pair gives "" and true, so a handler that
  // needs the value must check for it.
  if (out->size() <= kPairTextCapacity) return true;
  LogAlways("The value of '%s' is longer than %u characters.", name,
            static_cast<unsigned>(kPairTextCapacity));
  state.text = kCannotComplete;
  return false;
}

}  // namespace duplane
