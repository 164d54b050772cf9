#pragma once

// One device of the storage server as a refresh pass reads it: its type first, and the rest only
// for a type the provider serves. Reading throws com::CallError when a call to the server fails.

#include <cstdint>
#include <optional>
#include <string>

struct IDevice;
enum LUMIVANE_DEVICE_TYPE : std::int32_t;

namespace cimple {

struct ServerDevice {
  LUMIVANE_DEVICE_TYPE type;
  std::string name;
  std::string deviceID;
  uint64_t size = 0;  // bytes
  std::string file;
  std::string lun;
  std::string poolName;  // the configured pool the provider made it in; empty: not the provider's
  bool hidden = false;   // a mirrored device kept out of the model's targets ("ha_is_SMISHidden")
  std::string eui64;     // the volume's Name; empty: skipped
  std::string state;     // "1": skipped

  // Whether the pass takes the device at all: it has an EUI-64 id and is not in state "1".
  bool Usable() const { return !eui64.empty() && state != "1"; }
};

// The values of `device`, read in the order the pass reads them; none, with only its type read,
// when the provider does not serve its type ("VT", "RAM" and unknown texts among them).
std::optional<ServerDevice> ReadServerDevice(IDevice* device);

}  // namespace cimple
