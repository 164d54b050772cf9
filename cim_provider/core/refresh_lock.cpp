#include "cim_provider/core/refresh_lock.h"

#include "platform/cim/framework/time.h"

namespace cimple {
namespace {

void Pause() { Time::sleep(100 * Time::MSEC); }

// Lowers the counter when it is above 0, as one step.
void DecrementAboveZero(AtomicCounter& counter) {
  for (int32_t value = counter.Get(); value > 0; value = counter.Get()) {
    if (counter.CompareAndSwap(value, value - 1)) return;
  }
}

}  // namespace

void RefreshLock::EnterRead() {
  for (;;) {
    // In first, then the test: a writer that closed the lock meanwhile sees this reader and
    // waits, or this reader sees the writer and steps back, so the two never both pass.
    m_readers.Increment();
    if (m_writers.Get() == 0) return;
    m_readers.Decrement();
    while (m_writers.Get() != 0) Pause();
  }
}

void RefreshLock::EnterWrite() {
  while (!m_writers.CompareAndSwap(0, 1)) Pause();
  while (m_readers.Get() != 0) Pause();
}

void RefreshLock::LeaveRead() { DecrementAboveZero(m_readers); }

void RefreshLock::LeaveWrite() { DecrementAboveZero(m_writers); }

}  // namespace cimple
