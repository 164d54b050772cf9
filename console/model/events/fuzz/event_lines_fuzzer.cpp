// An events answer comes from the server: whatever its bytes, the receiver keeps bounded lines,
// and reading each event back answers a descriptor, never reads outside the line.
#include <cstddef>
#include <cstdint>

#include "console/model/events/server_event_descriptor.h"
#include "console/model/events/server_events_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte gives the chunk size the payload arrives in.
  const std::size_t chunk = data[0] % 64 + 1;
  ServerEventsReceiver receiver;
  for (std::size_t at = 1; at < size && !receiver.IsComplete(); at += chunk) {
    receiver.OnData(data + at, at + chunk <= size ? chunk : size - at);
  }
  for (int32_t i = 0; i < receiver.GetEventCount(); ++i) {
    ServerEventDescriptor event;
    if (!receiver.GetEvent(static_cast<uint32_t>(i), event)) __builtin_trap();
  }
  if (receiver.GetIntervalBegin().size() > ServerEventsReceiver::kMaxLineLength) __builtin_trap();
  return 0;
}
