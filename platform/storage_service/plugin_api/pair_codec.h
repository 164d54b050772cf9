// Encoding and decoding of the name/value answer buffers (name_value.h), in one place.
//
// Layout of an answer: an array of NameValuePair ended by an all-null pair, then the texts the
// pairs point to, each zero-terminated. A device entry answer puts a DeviceEntry in front; a
// device list answer puts one DeviceEntry per device and an all-zero entry in front, then each
// device's pair array. All pointers are absolute and point into the same buffer.
//
// Writers return kStatusSuccess with *length set to the bytes used, kStatusBufferTooSmall with
// *length set to the bytes needed, or kStatusInvalidParameter without a length. Readers check
// that every pointer and text lies inside the buffer and return nullopt otherwise. All
// functions are pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/status.h"

namespace ssc {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct DeviceListing {
  std::string name;
  Pairs pairs;
};

bool EqualsNoCase(std::string_view a, std::string_view b);

// The value of the first pair named `name` (without regard to case) among the first `count`
// pairs, stopping early at a null name; null when there is none. A present pair whose value is
// null gives "".
const char* FindValue(const NameValuePair* pairs, uint32_t count, std::string_view name);

// The pairs of a request as owned texts (stops at a null name; a null value becomes "").
Pairs CopyPairs(const NameValuePair* pairs, uint32_t count);

Status WriteAnswer(const Pairs& pairs, void* buffer, uint32_t* length);
// A control request refused with a failure status may still answer this one pair, saying why;
// the service passes the text on to the client (so it must hold no secret).
inline constexpr char kRefusalReason[] = "Reason";
// Answers `reason` as the refusal's reason and gives the failure `status` (or the length the
// answer needs, as WriteAnswer does).
Status WriteRefusal(Status status, const std::string& reason, void* buffer, uint32_t* length);
Status WriteDeviceEntry(const DeviceListing& device, void* buffer, uint32_t* length);
Status WriteDeviceList(const std::vector<DeviceListing>& devices, void* buffer, uint32_t* length);

std::optional<Pairs> ReadAnswer(const void* buffer, uint32_t length);
std::optional<DeviceListing> ReadDeviceEntry(const void* buffer, uint32_t length);
std::optional<std::vector<DeviceListing>> ReadDeviceList(const void* buffer, uint32_t length);

}  // namespace ssc
