// A node's view of a partner that another node synchronises comes from that partner's own word
// (at link-up, in its pre-start, progress and restore notices). A notice the partner could not
// deliver (the link towards this node not valid yet, the synchroniser gone, the notice failed)
// left the view "synchronizing" for good once that run was over: this node then marked its
// client writes for the partner instead of sending them, while the partner served in step, and
// the partner never got them. So each automatic synchronisation cycle of a node in step asks
// such a partner again (each scheduler cycle where automatic synchronisation is off, whose
// thread never runs), and settles what it marked for it before it counts it in step. The
// same holds for the partner's own word at its run's end when this node counts out the node
// that synchronised it: that node passes on the others' writes, and got none of this one's.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/filters/write_order.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kRecheck[] = "CHADevice::RecheckPartnersSynchronizedElsewhere";
// Each region is a notice round trip to every other partner in step while this node's writes
// wait; a gap between two regions copied once more costs less.
constexpr size_t kMostRegionNotices = 256;

// Joins neighbouring ranges across ever wider gaps until at most `most` are left.
void JoinAcrossGaps(std::vector<WriteOrder::Range>* ranges, size_t most) {
  for (uint64_t gap = 1; ranges->size() > most && gap != 0; gap *= 2) {
    std::vector<WriteOrder::Range> joined;
    for (const WriteOrder::Range& range : *ranges) {
      if (!joined.empty()) {
        WriteOrder::Range& last = joined.back();
        const uint64_t end = range.first + range.blocks;
        if (range.first - (last.first + last.blocks) <= gap && end - last.first <= UINT32_MAX) {
          last.blocks = static_cast<uint32_t>(end - last.first);
          continue;
        }
      }
      joined.push_back(range);
    }
    ranges->swap(joined);
  }
}

// The regions of client writes this node took without `partner`: its marks, or the whole
// storage when a mark could not be made.
std::vector<WriteOrder::Range> UnsentRanges(CHAPartnerNode& partner) {
  std::vector<WriteOrder::Range> ranges;
  if (partner.MarksLost()) {
    ranges = CHADevice::WholeStorageOf(partner);
    if (!ranges.empty()) return ranges;
  }
  for (const p_SyncRegion& run : partner.SyncBitMap().MarkedRuns()) {
    ranges.push_back({run.ullRegionStartSectorNumber, run.ulRegionSizeInSectors});
  }
  JoinAcrossGaps(&ranges, kMostRegionNotices);
  return ranges;
}

}  // namespace

void CHADevice::RecheckPartnersSynchronizedElsewhere() {
  const std::lock_guard one_recheck(stale_views_lock_);
  // A node out of step keeps no partner's answers: its view of them is asked afresh once back.
  if (get_sync_status() != HA_SYNC_STATUS_SYNCHRONIZED) {
    stale_view_answers_.clear();
    return;
  }
  // The partner's notice of its run's end goes out as the run ends, and fails within the send
  // time-out: its state is taken only once its answer has stood for longer (the synchroniser
  // passes writes on for as long after its run), never while that notice is on its way.
  const uint64_t grace_ms = 2ull * GetIScsiCmdSendTimeout() * 1000;
  const uint64_t now = os::CurrentClock().MonotonicMilliseconds();
  std::map<std::string, uint64_t> answered_since;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetNodeType() != SYNCH_MIRROR || !partner->SeenSynchronizingElsewhere() ||
          !partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
        continue;
      }
      const auto earlier = stale_view_answers_.find(partner->Name());
      SyncStatusRecord reported;
      if (partner->SendPartnerSynchronizationStatusAndProgressRequestCommand(&reported) !=
          os::kErrorSuccess) {
        if (earlier != stale_view_answers_.end()) answered_since.insert(*earlier);
        continue;
      }
      if (reported.status == HA_SYNC_STATUS_SYNCHRONIZING) continue;
      const uint64_t since = earlier != stale_view_answers_.end() ? earlier->second : now;
      if (now - since < grace_ms) {
        answered_since[partner->Name()] = since;
        continue;
      }
      SettleStaleViewOf(partner, reported.status);
    }
  }
  stale_view_answers_ = std::move(answered_since);
}

bool CHADevice::CountsOutWordOfInStepPastOwnWrites(CHAPartnerNode* partner) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (!get_is_node_active() || partner->GetNodeType() != SYNCH_MIRROR ||
      !partner->SeenSynchronizingElsewhere()) {
    return false;
  }
  // Its synchroniser is another synchronous partner (in a mirror of three the only other one):
  // one this node counts out got none of this node's writes since, so it passed none on.
  const CHAPartnerNode* counted_out = nullptr;
  for (const CHAPartnerNode* other : m_PartnerNodes) {
    if (other != partner && other->GetNodeType() == SYNCH_MIRROR &&
        other->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
      counted_out = other;
    }
  }
  if (counted_out == nullptr || UnsentRanges(*partner).empty()) return false;
  LogAlways("%s: The partner '%s' reports itself in step after a synchronisation by another node, "
            "while this node counts '%s' out, which would have passed this node's writes on to "
            "it.",
            kRecheck, partner->Name(), counted_out->Name());
  SettleStaleViewOf(partner, HA_SYNC_STATUS_SYNCHRONIZED);
  return partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED;
}

void CHADevice::SettleStaleViewOf(CHAPartnerNode* partner, uint32_t reported_status) {
  // No client write of this node marks for the partner or reaches it while the view changes:
  // each one after it is sent, or marked for a partner counted out, which the others mark too.
  MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
  guard.enter_writer();
  // A notice of the partner's, or a run of this node's towards it, came first: it stands.
  if (!partner->SeenSynchronizingElsewhere()) {
    guard.leave_writer();
    return;
  }
  if (reported_status != HA_SYNC_STATUS_SYNCHRONIZED) {
    LogAlways("%s: The partner '%s', seen synchronized by another node, is out of step: its "
              "synchronisation ended without its notice reaching this node.",
              kRecheck, partner->Name());
    partner->SetSyncStatus(reported_status);
    guard.leave_writer();
    UpdateHdrStatuses();
    return;
  }
  const std::vector<WriteOrder::Range> unsent = UnsentRanges(*partner);
  if (unsent.empty()) {
    LogAlways("%s: The partner '%s', seen synchronized by another node, is in step: its "
              "synchronisation ended without its notice reaching this node.",
              kRecheck, partner->Name());
    partner->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
    guard.leave_writer();
    if (get_is_node_active()) partner->EnableFastSync();
    UpdateHdrStatuses();
    return;
  }
  LogAlways("%s: The partner '%s', seen synchronized by another node, holds itself in step, but "
            "this node marked %zu regions of its writes for it and never sent them: it is counted "
            "out and asked to leave.",
            kRecheck, partner->Name(), unsent.size());
  MissedWriteNotice notice{partner, &unsent};
  MissedWriteNotice* const outer = missed_write_notice_;
  missed_write_notice_ = &notice;
  // Holding itself in step, it serves on this node's word until it hears the request to leave,
  // or cannot be asked: the client writes' GOOD waits until that word has lapsed
  // (CHAPartnerNode::ShutdownNode).
  ShutdownPartner(partner, true);
  missed_write_notice_ = outer;
  guard.leave_writer();
  AskPartnerToLeave(partner->Name());
}

}  // namespace duplane
