// The write order's upkeep: a device whose clients stopped writing still holds the entries of
// their last writes (up to WriteOrder::kMaxKept, tens of megabytes) until a write comes that
// drops them. This thread drops them once their keeping time has passed, and hands the memory
// back to the system when many went at once: the service trims once a quiet stretch begins,
// before the keeping time of the last burst has passed, and a node quiet since frees them
// without a burst that would make it trim again.
#include <cstdint>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/idle_memory_trim.h"

namespace duplane {
namespace {

constexpr char kUpkeepRun[] = "CHADevice::RunWriteOrderUpkeep";
constexpr uint32_t kUpkeepCycleMs = 5000;
// Dropped entries from which their memory is worth a trim (about a megabyte); while writes come,
// each drops those past their time itself, and a cycle finds few.
constexpr size_t kTrimAfterEntries = 8192;

}  // namespace

uint32_t CHADevice::RunWriteOrderUpkeep() {
  const uint32_t started = write_order_worker_.Start(
      "write order", [this] { return ThreadWriteOrderUpkeep(); }, os::kErrorInvalidHandle);
  if (started != 0 && started != os::kErrorInvalidHandle) {
    LogAlways("%s: Unable to start a new thread(%d)!", kUpkeepRun, static_cast<int>(started));
  }
  return started;
}

void CHADevice::StopWriteOrderUpkeep() {
  if (write_order_worker_.IsRunning()) write_order_worker_.Stop("CHADevice::StopWriteOrderUpkeep");
}

uint32_t CHADevice::ThreadWriteOrderUpkeep() {
  while (!write_order_worker_.StopRequested(kUpkeepCycleMs)) {
    if (m_WriteOrder.ExpireKept() >= kTrimAfterEntries) os::TrimFreeMemory();
  }
  return os::kErrorCancelled;
}

}  // namespace duplane
