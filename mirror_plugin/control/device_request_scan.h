// What a device request handler is given and how it ends the scan of the request's pairs. Used
// by the device requests' handlers on the control request's thread.
#pragma once

#include <cstdint>
#include <string>

#include "mirror_plugin/control/request_state.h"
#include "mirror_plugin/runtime/request_number.h"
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
  // The name of the request's own pair.
  const char* OwnName() const;
  // The value of the first pair named `name` from `from` on, or null.
  const char* Find(const char* name, uint32_t from) const;
  // The number of the first pair named `name` from `from` on, `fallback` when there is none:
  // false (logged, the answer "Failed: invalid value of 'name'.") when its value is no number
  // of `notation` up to `largest` (request_number.h).
  bool Number(const char* name, uint32_t from, uint64_t fallback, uint64_t largest,
              NumberNotation notation, uint64_t* out) const;
  // The same for a decimal number of 32 or 64 bits.
  bool Number(const char* name, uint32_t from, uint32_t fallback, uint32_t* out) const;
  bool Number64(const char* name, uint32_t from, uint64_t fallback, uint64_t* out) const;
  // The request's own value as a decimal number of 32 or 64 bits; false as above.
  bool OwnNumber(uint32_t* out) const;
  bool OwnNumber64(uint64_t* out) const;
  // A TCP port written in decimal digits alone (1 to 65535); 0 for any other text or null.
  static uint16_t TcpPort(const char* text);
  // A text value, or false (logged, the answer set to "cannot be completed") when it is longer
  // than kPairTextCapacity.
  bool Text(const char* name, uint32_t from, std::string* out) const;

 private:
  bool Read(const char* name, const char* text, uint64_t largest, NumberNotation notation,
            uint64_t* out) const;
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
