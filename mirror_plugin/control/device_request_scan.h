// What a device request handler is given and how it ends the scan of the request's pairs. Used
// by the device requests' handlers on the control request's thread.
#pragma once

#include <cstdint>
#include <string>

#include "mirror_plugin/control/request_state.h"
#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

class CHADevice;
struct ControlContext;

// Texts copied from pairs are held to this many characters; a longer value is refused.
inline constexpr size_t kPairTextCapacity = 259;

struct DeviceRequestScan {
  const ControlContext& context;
  CHADevice& device;
  const ssc::NameValuePair* pairs;
  uint32_t count;   // pairs before the first null name
  uint32_t index;   // the request's pair
  void* answer;
  uint32_t* length;
  RequestState& state;

  // The request's own value ("" when null).
  std::string Own() const;
  // The value of the first pair named `name` from `from` on, or null.
  const char* Find(const char* name, uint32_t from) const;
  // "%u" of a value: 0 when nothing is read.
  static uint32_t Unsigned(const char* text);
  // A TCP port written in decimal digits alone (1 to 65535); 0 for any other text or null.
  static uint16_t TcpPort(const char* text);
  // A text value, or false (logged, the answer set to "cannot be completed") when it is longer
  // than kPairTextCapacity.
  bool Text(const char* name, uint32_t from, std::string* out) const;
};

// How a handler leaves the scan.
enum class ScanNext {
  kGoOn,     // the next pair is looked at
  kEnd,      // the final single-pair answer follows at once
  kAnswered  // the handler wrote its own answer: `status` is returned
};

struct ScanResult {
  ScanNext next = ScanNext::kGoOn;
  ssc::Status status = ssc::kStatusSuccess;
};

// The snapshot and mount requests; a kGoOn result with `handled` false for any other name.
ScanResult SnapshotRequest(DeviceRequestScan& scan, const char* name, bool* handled);

}  // namespace duplane
