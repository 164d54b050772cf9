// A node serves only while it knows it is in the mirror. Its partners give it up after a silence
// of the loss detection time (a write to it that ran out, then their failure resolution), and a
// node that was stopped (SIGSTOP, a hung host) and continued knows nothing of that: it would
// answer its clients from data the partners have since gone on without. So each synchronous
// partner that this node counts in step must have given its word within that time (a probe
// answered along a valid channel, link/partner_node.cpp); when one has not, client commands are
// refused with the inactive node's sense and the partner is asked how it counts this node. In
// step: the word is renewed and the node serves again. Out: the node leaves the mirror too, and
// its automatic synchronisation brings it back. No answer: the failure resolution, which the
// silent link starts, decides.
#include <mutex>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kAsk[] = "CHADevice::AskOverduePartners";

}  // namespace

bool CHADevice::IsMirrorWordOverdue() {
  bool overdue = false, leave_awaited = false;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetNodeType() != SYNCH_MIRROR) continue;
      const uint32_t status = partner->GetSyncStatus();
      // A partner counted out on another's notice that may serve on (AwaitsLeave) holds the
      // clients too, until the two are decided.
      leave_awaited = leave_awaited ||
                      (status == HA_SYNC_STATUS_NOT_SYNCHRONIZED && partner->AwaitsLeave());
      overdue = overdue ||
                (status == HA_SYNC_STATUS_SYNCHRONIZED && !partner->HeardWithinLossTime());
    }
  }
  if (overdue) {
    // One client command starts the asking; the others that find it being started go on.
    std::unique_lock starting(mirror_word_lock_, std::try_to_lock);
    if (starting.owns_lock() && !GetDeviceClosingFlag()) {
      mirror_word_worker_.Start("mirror word", [this] { return AskOverduePartners(); },
                                os::kErrorAlreadyExists);
    }
  }
  return overdue || leave_awaited;
}

uint32_t CHADevice::AskOverduePartners() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  for (CHAPartnerNode* partner : partners) {
    if (partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED || partner->HeardWithinLossTime()) {
      continue;
    }
    SyncStatusRecord seen{};
    // The word counts from the question (CHAPartnerNode::NotePartnerAnswered).
    const uint64_t asked_ms = os::MonotonicMilliseconds();
    if (const uint32_t asked = partner->SendSynchronizationStatusAndProgressRequestCommand(&seen);
        asked != 0) {
      LogAlways("%s: The partner '%s' could not be asked whether this node is in step (error "
                "code %u); clients wait for its answer or for the failure resolution.",
                kAsk, partner->Name(), asked);
      continue;
    }
    if (seen.status == HA_SYNC_STATUS_SYNCHRONIZED) {
      partner->NoteCountedInStep(asked_ms);
      continue;
    }
    LogAlways("%s: The partner '%s' counts this node out of the mirror (status %u): the node "
              "leaves it too.",
              kAsk, partner->Name(), seen.status);
    if (get_is_node_active()) ShutdownCurrentNode(true, true, partner, true);
    return os::kErrorSuccess;
  }
  return os::kErrorSuccess;
}

void CHADevice::StopThreadMirrorWord() {
  std::lock_guard stopping(mirror_word_lock_);
  if (mirror_word_worker_.IsRunning()) mirror_word_worker_.Stop("CHADevice::StopThreadMirrorWord");
}

}  // namespace duplane
