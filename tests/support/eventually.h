// Waits for what other threads bring about, without sleeping: the test goes on the moment it
// holds, and a limit of real time ends a wait for what never comes.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

// Whether `condition` comes to hold within `limit` of real time, asked again and again.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace test_support
