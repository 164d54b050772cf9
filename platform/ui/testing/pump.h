#pragma once

// Waiting in a test for something the UI thread will do, without sleeping.

#include <atomic>
#include <functional>

namespace ui::testing {

// UI thread: handles messages, queued work and due timers, blocking only while no event is
// pending, until `done` returns true or `limit_ms` of real time have passed (a guard against a
// test that would otherwise hang). Returns `done()`, at once when an answer of the installed
// ModalScript has failed fatally (which ends the test there when it can, see ModalScript).
bool PumpUntil(const std::function<bool()>& done, int limit_ms = 10000);

// A flag that a worker raises when it is done; raising it also wakes the UI thread's wait in
// PumpUntil. Any thread.
class DoneFlag {
 public:
  void Set();
  bool IsSet() const { return set_.load(); }

 private:
  std::atomic<bool> set_{false};
};

// Pumps until the flag is raised (see PumpUntil).
bool PumpUntil(const DoneFlag& flag, int limit_ms = 10000);

}  // namespace ui::testing
