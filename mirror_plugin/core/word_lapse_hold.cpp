#include "mirror_plugin/core/word_lapse_hold.h"

#include <algorithm>
#include <utility>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace duplane {

WordLapseHold::~WordLapseHold() { Stop(); }

void WordLapseHold::BeginCountOut() {
  std::lock_guard hold(lock_);
  ++counting_out_;
  held_until_ms_ = kUntilCountedOut;
}

void WordLapseHold::EndCountOut(uint64_t lapses_at_ms) {
  {
    std::lock_guard hold(lock_);
    if (counting_out_ > 0) --counting_out_;
    lapses_at_ms_ = std::max(lapses_at_ms_, lapses_at_ms);
    RunsAt(os::MonotonicMilliseconds());
  }
  wake_.Set();
}

bool WordLapseHold::RunsAt(uint64_t now) {
  const bool runs = counting_out_ > 0 || now < lapses_at_ms_;
  held_until_ms_ = counting_out_ > 0 ? kUntilCountedOut : runs ? lapses_at_ms_ : 0;
  return runs;
}

bool WordLapseHold::Hold(Answer answer) {
  bool start = false;
  {
    std::lock_guard hold(lock_);
    if (stopped_ || !RunsAt(os::MonotonicMilliseconds())) return false;
    held_.push_back(std::move(answer));
    start = !started_;
    started_ = true;
  }
  if (start) {
    // The first hold starts the thread, which then waits for holds until Stop; a start that
    // fails answers what is held as not lapsed rather than acknowledge a write the partner may
    // serve without, and the next hold tries again.
    const uint32_t started = thread_.Start([this] { return Run(); }, {"word lapse hold"});
    if (started != os::kErrorSuccess && started != os::kErrorAlreadyExists) {
      LogAlways("%s: The thread that holds client writes until a partner's word lapses could not "
                "be started (error code %u); the writes held are not acknowledged.",
                "WordLapseHold::Hold", started);
      std::vector<Answer> refused;
      {
        std::lock_guard hold(lock_);
        refused.swap(held_);
        started_ = false;
      }
      for (Answer& held : refused) held(false);
      return true;
    }
  }
  wake_.Set();
  return true;
}

size_t WordLapseHold::HeldCount() {
  std::lock_guard hold(lock_);
  return held_.size();
}

uint32_t WordLapseHold::Run() {
  std::unique_lock hold(lock_);
  while (!stopped_) {
    if (!held_.empty() && !RunsAt(os::MonotonicMilliseconds())) {
      std::vector<Answer> lapsed;
      lapsed.swap(held_);
      hold.unlock();
      for (Answer& held : lapsed) held(true);
      hold.lock();
      continue;
    }
    // Nothing held, or a count-out under way (its EndCountOut wakes the thread): no deadline.
    const uint64_t until = held_.empty() || counting_out_ > 0 ? 0 : lapses_at_ms_;
    hold.unlock();
    if (until == 0) {
      os::WaitForOne(wake_, os::kInfinite);
    } else {
      os::WaitForOneUntil(wake_, until);
    }
    hold.lock();
  }
  std::vector<Answer> left;
  left.swap(held_);
  hold.unlock();
  for (Answer& held : left) held(false);
  return 0;
}

void WordLapseHold::Stop() {
  {
    std::lock_guard hold(lock_);
    stopped_ = true;
    held_until_ms_ = 0;
  }
  wake_.Set();
  thread_.Join(os::kInfinite);
}

}  // namespace duplane
