/*
 * Blocks the stop signals on construction and then collects them synchronously, with or without a
 * time limit.
 */
#include "platform/os/stop_signals.h"

#include <cerrno>
#include <ctime>

#include "platform/os/signal_sender.h"

namespace os {

StopSignals::StopSignals(std::initializer_list<int> others) {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGINT);
  for (const int other : others) sigaddset(&signals_, other);
  // A blocked signal stays pending until a wait takes it; unblocked, SIGTERM would end the process
  // by default.
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

siginfo_t StopSignals::Wait() const {
  siginfo_t info{};
  while (sigwaitinfo(&signals_, &info) < 0) {
    // EINTR only: a signal outside the set (a debugger's, say) was handled meanwhile.
  }
  return info;
}

std::optional<siginfo_t> StopSignals::WaitFor(std::chrono::milliseconds period) const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
  // The nanoseconds must stay below one second, so the period is split: 1500 ms becomes 1 s and
  // 500000000 ns.
  const timespec limit{static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(period - seconds).count())};
  siginfo_t info{};
  for (;;) {
    if (sigtimedwait(&signals_, &info, &limit) >= 0) return info;
    // EAGAIN means the period passed without a signal.
    if (errno == EAGAIN) return std::nullopt;
  }
}

std::string StoppingLine(const siginfo_t& info) { return "stopping: " + SignalSenderText(info); }

}  // namespace os
