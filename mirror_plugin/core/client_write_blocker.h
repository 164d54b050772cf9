// The client-write blocker of a mirrored device: while it is blocked, the writes of clients and
// of the service's own commands (WRITE(6), (10), (12), (16)) wait before they are executed, and
// the writes that passed are counted until they complete, so that the one who blocks knows when
// none is in flight any more (a synchronous snapshot on all nodes, a partner's suspension of
// client traffic). Every other command, partner writes included, passes at once and untouched.
//
// Held writes wait on the unblock event outside the blocker's lock and look at the state again
// when they wake, so a held write never keeps another command waiting; one that has waited 30 s
// ends the blocking for all. Before it waits, a held write has its thread's send batch send
// what it holds (os::SendBatch::SendHeldNow): on a connection's reader the writes counted
// before it may end only with that. Waits and polls run on the process-wide clock (platform/os/clock.h).
// Any thread may call any operation at once; blocking does not nest.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "mirror_plugin/runtime/locks.h"
#include "platform/os/sync.h"

namespace duplane {

// How long a held write waits before it ends the blocking itself, and how often the blocker
// looks whether the counted writes are done.
inline constexpr uint32_t kHeldWriteTimeoutMs = 30000;
inline constexpr uint32_t kInFlightPollMs = 500;

// Whether a command of `request_type` with operation code `opcode` is held and counted.
bool IsHeldKindOfWrite(uint32_t request_type, uint8_t opcode);

class ClientWriteBlocker {
 public:
  ClientWriteBlocker() = default;
  ClientWriteBlocker(const ClientWriteBlocker&) = delete;
  ClientWriteBlocker& operator=(const ClientWriteBlocker&) = delete;

  // Holds the writes that arrive from now on and returns when no counted write is in flight
  // (no time limit).
  void Block();
  // Lets the held writes go and the following ones pass.
  void Unblock();
  // Returns when a command may go on: a held kind is counted (and waits first while blocked);
  // `target` and `initiator` name the command in the log lines.
  void GoThrough(uint32_t request_type, uint8_t opcode, const std::string& target,
                 const char* initiator);
  // A counted write has completed.
  void WriteCompleted() { in_flight_.fetch_sub(1); }

  bool blocked() const { return blocked_.load(); }
  int32_t in_flight() const { return in_flight_.load(); }

 private:
  CountingCriticalSection lock_;
  std::atomic<bool> blocked_{false};
  std::atomic<int32_t> in_flight_{0};
  os::Event unblocked_{os::EventReset::kManual, false};
};

}  // namespace duplane
