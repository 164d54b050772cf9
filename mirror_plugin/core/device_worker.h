// One of a mirrored device's worker threads with its stop event: started by the device, woken
// early by its stop event (or by what a wait names besides), and stopped and waited for by the
// device. Every wait of the thread runs on the process-wide clock, so that tests move its time
// by hand.
//
// Start and Stop belong to the device (they must not run at once); the thread itself only waits.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {

class DeviceWorker {
 public:
  // 0 once `body` runs on a new thread (the stop event reset first), `running` while a
  // thread still runs, or the system's error when no thread can be made.
  uint32_t Start(const char* name, std::function<uint32_t()> body, uint32_t running,
                 std::size_t stack_size = 0);
  // Signals the stop event and waits for the thread without a limit; false (logged under
  // `method`) when no thread runs.
  bool Stop(const char* method);
  bool IsRunning() const { return thread_.IsRunning(); }
  // Waits `milliseconds` on the stop event, from the thread: true when it was signalled. With
  // `woken`, that ends the wait early too (false then, unless the stop came as well).
  bool StopRequested(uint32_t milliseconds, os::Waitable* woken = nullptr);
  // The body's result once it has returned.
  uint32_t ExitCode() const;

 private:
  os::Thread thread_;
  os::Event stop_{os::EventReset::kAuto, false};
};

}  // namespace duplane
