// A libiscsi client that keeps writing a mirrored device through one node's portal at a time,
// one write in flight, and remembers what every acknowledged write left: each write fills one
// slot of a fixed range with bytes of a new generation, and a slot's last acknowledged
// generation is what every node must read back afterwards. A write that fails (its node gone,
// or the node refusing it) leaves the slot in doubt until the writer has written it again
// through the next node of its rotation, so that the writer stops only with every slot it wrote
// acknowledged. It runs on a thread of its own; the other members are called from one test
// thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {

class VerifyingWriter {
 public:
  static constexpr uint64_t kFirstBlock = 2048;
  static constexpr size_t kSlots = 64;
  static constexpr size_t kSlotBytes = 32 * 1024;

  // Writes through node `first` first; a failed write moves it to the next node after it
  // (after the last node comes node 1).
  VerifyingWriter(test_support::MirrorNodes& mirror, size_t first);
  ~VerifyingWriter();  // stops the writer
  VerifyingWriter(const VerifyingWriter&) = delete;
  VerifyingWriter& operator=(const VerifyingWriter&) = delete;

  // Starts writing, or goes on after a Stop where it stopped (the next slot, a new generation).
  void Start();
  // Whether `more` writes have been acknowledged since the call, waited for up to `limit`.
  bool WaitForAcknowledged(size_t more, std::chrono::seconds limit);
  // Lets the write in flight end and stops; every slot written is acknowledged then.
  void Stop();

  // The node the writer writes through now.
  size_t node() const;
  // The longest that one write has waited for its answer (acknowledged or not) so far.
  std::chrono::milliseconds LongestWrite() const;
  // Reads every acknowledged slot through node `n`: empty when each holds its last
  // acknowledged generation, else the first slot that does not.
  std::string Verify(size_t n) const;

 private:
  void Run();
  // Waits before the next login while no node of the rotation takes one; false once stopped.
  bool PauseUnlessStopped(std::unique_lock<std::mutex>& lock);

  test_support::MirrorNodes& mirror_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  size_t node_;
  size_t acknowledged_ = 0;
  std::chrono::milliseconds longest_write_{0};
  std::map<size_t, uint32_t> generations_;  // slot -> its last acknowledged generation
  // The writer thread's own: kept across a Stop, so that no generation is written twice.
  size_t slot_ = 0;
  uint32_t generation_ = 0;
  std::thread thread_;
};

}  // namespace duplane::e2e
