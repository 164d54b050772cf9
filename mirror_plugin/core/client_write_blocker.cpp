#include "mirror_plugin/core/client_write_blocker.h"

#include "mirror_plugin/runtime/scsi_write_commands.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/os/clock.h"
#include "platform/os/send_batch.h"
#include "platform/os/waitable.h"

namespace duplane {

bool IsHeldKindOfWrite(uint32_t request_type, uint8_t opcode) {
  if (request_type != kSscRequestFromClient && request_type != kSscRequestInternal) return false;
  // WRITE SAME and ORWRITE write through the device's own WRITEs, which are held.
  return IsDataWriteCommand(opcode);
}

void ClientWriteBlocker::Block() {
  {
    CountingCriticalSectionGuard hold(&lock_);
    unblocked_.Reset();
    blocked_ = true;
  }
  // A write counted before the flag was set is still in flight; none is counted after it.
  while (in_flight_.load() != 0) os::Sleep(kInFlightPollMs);
}

void ClientWriteBlocker::Unblock() {
  blocked_ = false;
  unblocked_.Set();
}

void ClientWriteBlocker::GoThrough(uint32_t request_type, uint8_t opcode, const std::string& target,
                                   const char* initiator) {
  static const char kName[] = "CHADevice::go_through_client_internal_writes_blocker";
  if (!IsHeldKindOfWrite(request_type, opcode)) return;
  const uint32_t started = os::TickCount();
  bool held = false;
  for (;;) {
    {
      // The flag and the count change together, so the blocker's poll sees every write that
      // passed before it set the flag.
      CountingCriticalSectionGuard hold(&lock_);
      if (!blocked_.load()) {
        in_flight_.fetch_add(1);
        break;
      }
    }
    if (!held) {
      LogAlways("%s: Traffic(0x%02X) has been BLOCKED for target(%s) from '%s'!", kName, opcode,
                target.c_str(), initiator);
      held = true;
      // On a connection's reader the earlier writes of its read end only once its batch has
      // sent their partner writes and run their local parts, and the blocking waits for them:
      // held first, both waited for each other until this write's time-out let it go.
      os::SendBatch::SendHeldNow();
    }
    const uint32_t waited = os::TickElapsed(started, os::TickCount());
    const uint32_t left = waited < kHeldWriteTimeoutMs ? kHeldWriteTimeoutMs - waited : 0;
    const uint32_t result = left == 0 ? os::kWaitTimeout : os::WaitForOne(unblocked_, left);
    if (result == os::kWaitObject0) continue;  // look again: a new block may have begun
    if (result == os::kWaitTimeout) {
      LogAlways("%s: Timeout(%d sec) has occurred, traffic has been UNBLOCKED for target(%s)!",
                kName, static_cast<int>(kHeldWriteTimeoutMs / 1000), target.c_str());
    } else {
      LogAlways(
          "%s: WaitForSingleObject(0x%p, %d) failed, error code %d, traffic is unblocked "
          "for target(%s)!",
          kName, static_cast<void*>(&unblocked_), static_cast<int>(kHeldWriteTimeoutMs),
          static_cast<int>(result), target.c_str());
    }
    Unblock();
  }
  if (held) {
    LogAlways("%s: Traffic(0x%02X) has been UNBLOCKED for target(%s) from '%s'.", kName, opcode,
              target.c_str(), initiator);
  }
}

}  // namespace duplane
