/*
 * Runs a body on one thread at a time and ends it by an event that Stop sets before it joins; the
 * body ends only if it polls StopRequested.
 */
#include "mirror_plugin/core/device_worker.h"

#include <utility>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace duplane {

uint32_t DeviceWorker::Start(const char* name, std::function<uint32_t()> body, uint32_t running,
                             std::size_t stack_size) {
  if (thread_.IsRunning()) return running;
  // A body that returned without seeing its stop leaves the event set, which would end the next
  // body at its first wait.
  stop_.Reset();
  os::ThreadOptions options;
  options.name = name;
  options.stack_size = stack_size;
  return thread_.Start(std::move(body), options);
}

bool DeviceWorker::Stop(const char* method) {
  if (!thread_.IsRunning()) {
    LogAlways("%s: Thread was not stopped, because thread isn't started.", method);
    return false;
  }
  stop_.Set();
  thread_.Join(os::kInfinite);
  return true;
}

// The event resets itself, so true is answered once per stop and the body must act on it.
bool DeviceWorker::StopRequested(uint32_t milliseconds, os::Waitable* woken) {
  if (woken == nullptr) return os::WaitForOne(stop_, milliseconds) == os::kWaitObject0;
  return os::WaitForMany({&stop_, woken}, os::WaitMode::kAny, milliseconds) == os::kWaitObject0;
}

uint32_t DeviceWorker::ExitCode() const { return thread_.ExitCode().value_or(0); }

}  // namespace duplane
