// The decision, when a partner stops taking commands, which node goes on serving: by heartbeat
// (the partner is asked for its state along any path that still works, and the better placed
// node stays; a partner that answers along none is taken as gone only when its portals refuse
// connections, else the better priority stays, and so does a node beside a partner in step of
// a better priority that reaches the silent one along no path either) or by node majority (the
// node stays when it reaches and is granted a majority of the synchronous mirrors and
// witnesses). The node that loses stops; a partner that loses is marked shut down and not
// synchronized.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_command_budget.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/net.h"

namespace duplane {
namespace {

constexpr char kSolve[] = "CHADevice::SolvePartnerCmdSendFailure";
constexpr char kHeartbeat[] = "CHADevice::SolvePartnerCmdSendFailureUsingHeartbeat";
constexpr char kMajority[] = "CHADevice::SolvePartnerCmdSendFailureUsingNodeMajority";

constexpr uint16_t IDS_EVENT_HA_DEVICE_NOT_SYNCHRONIZED_BECAUSE_SYNC_CONNECTION_FAILED = 791;
constexpr uint16_t
    IDS_EVENT_HA_DEVICE_NOT_SYNCHRONIZED_BECAUSE_SYNC_CONNECTION_FAILED_CAUSE_STORAGE_TIMEOUT = 798;
constexpr uint16_t IDS_EVENT_CODE_HA_DECREASE_AUTO_SYNC_ATTEMPTS_PERIOD_BECAUSE_STORAGE_PREF_DEG =
    812;
constexpr uint16_t IDS_EVENT_CODE_HA_OFF_AUTO_SYNC_ATTEMPTS_PERIOD_BECAUSE_STORAGE_PREF_DEG = 813;

// The shutdown reasons of the heartbeat shutdown ping.
constexpr uint8_t kReasonLostConnection = 1;
constexpr uint8_t kReasonStorageTimeout = 2;

// How long a portal of a partner that did not answer is given to take or refuse a connection,
// and the least it is given once the decision's time is spent: a host whose service is gone
// refuses within a round trip, and without that look a node whose partner was killed while
// one of its writes waited out the time-out could not tell the partner gone from one behind a
// cut network, and the node of lower priority stopped, leaving the mirror down.
constexpr uint32_t kPortalProbeMs = 3000;
constexpr uint32_t kPortalProbeLeastMs = 100;

// Whether every portal of the partner refuses a connection: its host answers and nothing
// listens there, so the partner's service is gone and takes no writes. A portal that connects,
// stays silent or cannot be reached leaves the partner possibly running behind a cut network.
bool PartnerServiceGone(CHAPartnerNode* partner) {
  bool any = false;
  for (const uint32_t type : {HA_CHANNEL_TYPE_SYNC, HA_CHANNEL_TYPE_HEARTBEAT}) {
    CHAPartnerISCSIChannelManager* manager = partner->GetChannelManngerByType(type);
    if (manager == nullptr) continue;
    for (const auto& endpoint : manager->ListChannelEndpoints()) {
      const std::optional<os::Ipv4Address> address = os::ParseIpv4(endpoint.address);
      os::Socket socket;
      if (!address || socket.Create(os::SocketKind::kStream) != os::kErrorSuccess ||
          socket.SetBlocking(false) != os::kErrorSuccess) {
        return false;
      }
      const os::ErrorCode started = socket.Connect(*address, endpoint.port);
      if (started == os::kErrorSuccess) return false;
      const uint32_t wait_ms =
          std::max(PartnerCommandBudget::CapMilliseconds(kPortalProbeMs), kPortalProbeLeastMs);
      const bool refused =
          started == os::kErrorConnectionRefused ||
          (started == os::kErrorSocketWouldBlock && wait_ms != 0 &&
           socket.WaitConnected(wait_ms) == os::ConnectWait::kFailed &&
           os::ThreadError() == os::kErrorConnectionRefused);
      if (!refused) return false;
      any = true;
    }
  }
  return any;
}

std::string Decimal(uint32_t value) {
  char text[10];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return text;
}

}  // namespace

bool CHADevice::IsExistSynchronizedPartner() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) return true;
  }
  return false;
}

void CHADevice::SolvePartnerCmdSendFailure(CHAPartnerNode* partner, bool* current_node_shutdown) {
  FunctionTracer trace(kSolve);
  if (current_node_shutdown != nullptr) *current_node_shutdown = false;
  if (partner == nullptr) {
    LogAssertFailed(__FILE__, __LINE__, "p_pPartnerNode");
    return;
  }
  // Counted before the waits for the failover locks, which last while another decision runs
  // (or until a partner's entry from before a cut times out, 30 s).
  const uint64_t give_ups = partner->GiveUps();
  CountingCriticalSectionGuard failover(&m_FailoverLock);
  bool shutdown = false;
  if ((node_type() & (HEARTBEAT_NODE | WITNESS_NODE)) != 0) {
    LogAlways("%s: Heartbeat and witness node don't initiate 'lost connection' conflict resolving!",
              kSolve);
    return;
  }
  if (node_type() == ASYNCH_REPLICA) {
    LogAlways("%s: Partner node %s will be shutdown because current node has got asynchronous "
              "replica type!",
              kSolve, partner->Name());
    ShutdownPartner(partner, true);
    return;
  }
  const auto closing = [this] {
    return GetPreStopServiceFlag() || GetPreCloseDeviceFlag() || GetPreDetachDeviceFlag() ||
           GetDeviceClosingFlag();
  };
  // The command that brought the resolution here has waited out its time-out already: what the
  // resolution asks of the partners (the failover section, the ping along every path, the
  // portals, the shutdown ping) waits half a time-out more in all, so that a write held at a
  // silent partition is answered within one and a half time-outs (22.5 s with the product's
  // 15 s), before a Linux initiator's 30 s command time-out. Partners that answer do so in far
  // less; what the decision then tells the others goes with their own time-outs.
  const PartnerCommandBudget budget(GetIScsiCmdSendTimeout() * 500);
  // A node out of the mirror decides about nobody, so it keeps out of the failover section:
  // taken by it, with its links coming and going, the entries whose answers or leaves those
  // links lost kept the section at the nodes in step for their whole time-out, again and again,
  // and a decision of theirs spent its time waiting there and gave up a partner that was in step.
  const bool out_of_mirror = !get_is_node_active();
  // A partner may hold the failover section while this device starts closing (a resolution of
  // its own in flight): the wait gives up then, for the close waits for this thread.
  CCancellableDistributedCriticalSectionScope section(
      closing() || out_of_mirror || !locks_ ? nullptr : locks_->m_pDistCritSectFailover.get(),
      closing);
  if (closing() || !section.entered()) {
    LogAlways("%s: Device is in closing state and that's why we break resolving execution. Simply "
              "shutdown current node.",
              kSolve);
    const PartnerCommandBudget::Lifted unbounded;
    ShutdownCurrentNode(true, true, nullptr, true);
    shutdown = true;
  } else if (out_of_mirror || !get_is_node_active()) {
    LogAlways("%s: We don't need to solve partner send failure because current node isn't "
              "active!",
              kSolve);
    shutdown = true;
    // Out of the mirror itself, this node cannot have gone on without the partner: what the
    // partner answers is recorded, but one that answers along no path keeps its place.
    // Counted out here, a partner that was only stopped a while (a hung host, the node of the
    // higher priority) heard on its return that this node counts it out and left as well,
    // and with neither node in step no synchronisation brought the mirror back.
    UpdatePartnerSyncStatusWithRetransmission(partner);
  } else {
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED && partner->AwaitsLeave()) {
      // Counted out on a partner's notice, it may serve on, sure of its own place: the write
      // that missed it is taken only once the two nodes are decided, else both acknowledged
      // writes the other lacked. The settle keeps to a budget of its own (AskToLeave): this
      // write was never sent, so it has waited out no time-out before.
      LogAlways("%s: Partner node '%s' was counted out on a partner's notice; whether it left "
                "is settled first.",
                kSolve, partner->Name());
      shutdown = !AskToLeave(partner);
    } else if (partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
      // An earlier resolution gave this partner up and kept this node: it takes no writes and
      // holds no data that the node lacks, so asking again would only hold the caller for
      // another round of time-outs to a node that is known to be out.
      LogAlways("%s: Partner node '%s' is out of the mirror already; nothing to resolve.", kSolve,
                partner->Name());
      // Its awaited leave settled since this resolution began, by this node leaving: a write
      // behind it is not answered GOOD.
      shutdown = !get_is_node_active();
    } else if (partner->GiveUps() != give_ups &&
               partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED) {
      // Given up after this failure and synchronised back since: the failure was decided about
      // with that give-up, and the partner answers again. Deciding once more, on a budget the
      // waits spent, would give up a partner that answers and that counts itself in step.
      LogAlways("%s: Partner node '%s' was given up and came back in step since the failure; "
                "nothing to resolve.",
                kSolve, partner->Name());
    } else {
      switch (failover_type_.load()) {
        case HA_FAILOVER_HEARTBEAT:
          SolvePartnerCmdSendFailureUsingHeartbeat(partner, &shutdown);
          break;
        case HA_FAILOVER_NODE_MAJORITY:
          SolvePartnerCmdSendFailureUsingNodeMajority(partner, &shutdown);
          break;
        default:
          LogAlways("%s: Unknown failover configuration type (%u)", kSolve, failover_type_.load());
          break;
      }
    }
  }
  if (current_node_shutdown != nullptr) *current_node_shutdown = shutdown;
}

bool CHADevice::IsExistStorageTaskTimeout() {
  const uint32_t timeout_ms = GetIScsiCmdSendTimeout() * 1000;
  return m_StorageDevice.IsExistTaskTimeout(timeout_ms - timeout_ms / 10);
}

void CHADevice::LogNodeInformation(uint32_t sync_count, uint32_t heartbeat_count,
                                   bool storage_timeout) {
  LogAlways("%s: Information about current node: IsActive = %u, SyncStatus = %u, "
            "AvailablePartnersCountSync = %u, AvailablePartnersCountHeart = %u, "
            "IsExistStorageTaskTimeout = %u, Priority = %u.",
            kSolve, get_is_node_active() ? 1u : 0u, GetSyncStatus(), sync_count, heartbeat_count,
            storage_timeout ? 1u : 0u, priority_);
}

void CHADevice::NotePerformanceDegradation(bool storage_timeout) {
  if (!storage_timeout || m_bPerfDegradation.exchange(true)) return;
  LogAlways("%s: Performance degradation flag has set for '%s'", kSolve, TargetName().c_str());
  const std::string timeout = Decimal(GetIScsiCmdSendTimeout());
  if (GetAutoSyncPeriodForPerfDeg() != 0) {
    ReportEventA(IDS_EVENT_CODE_HA_DECREASE_AUTO_SYNC_ATTEMPTS_PERIOD_BECAUSE_STORAGE_PREF_DEG,
                 {TargetName(), timeout, Decimal(GetAutoSyncPeriodForPerfDeg())});
  } else {
    ReportEventA(IDS_EVENT_CODE_HA_OFF_AUTO_SYNC_ATTEMPTS_PERIOD_BECAUSE_STORAGE_PREF_DEG,
                 {TargetName(), timeout});
  }
}

thread_local CHADevice::MissedWriteNotice* CHADevice::missed_write_notice_ = nullptr;

void CHADevice::ShutdownPartner(CHAPartnerNode* partner, bool may_serve_on) {
  const PartnerCommandBudget::Lifted unbounded;
  // A synchronous partner may come back by the synchronisation of another one, which keeps the
  // partner's missed writes only while it counts the partner out: until then it takes this
  // node's writes as ones the partner has too. So the others in step are told first (a
  // failed-write notice), before this node takes a write without the partner: of the ranges of
  // the write the decision is about, when there is one, so that they are marked there as the
  // partner is counted out (a notice of no range first let a synchronisation start there that
  // missed them), else of no range.
  MissedWriteNotice* notice =
      missed_write_notice_ != nullptr && missed_write_notice_->partner == partner
          ? missed_write_notice_
          : nullptr;
  const std::vector<WriteOrder::Range> no_range{{0, 0}};
  const std::vector<WriteOrder::Range>& ranges = notice != nullptr ? *notice->ranges : no_range;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> others;
  if (node_type() == SYNCH_MIRROR && partner->GetNodeType() == SYNCH_MIRROR) {
    GetPartnerNodes(&others, SYNCH_MIRROR);
  }
  bool all_told = true;
  for (CHAPartnerNode* other : others) {
    if (other == partner || other->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) continue;
    MRSW_Lock& guard = other->GetStartSynchronizationGuard();
    guard.enter_reader();
    uint32_t told = 0;
    for (const WriteOrder::Range& range : ranges) {
      if (told == 0) {
        told = other->SendPartnerRemoteWriteFailedNotifyCommand(partner->Name(), range.first,
                                                                range.blocks);
      }
    }
    guard.release_reader();
    if (told != 0) {
      all_told = false;
      LogAlways("%s: The partner '%s' could not be told that '%s' is out (error code %u).", kSolve,
                other->Name(), partner->Name(), told);
    }
  }
  if (notice != nullptr) notice->told = all_told;
  partner->ShutdownNode(may_serve_on);
  UpdateHdrStatus(partner, 0, false, false);
}

bool CHADevice::SettleAwaitedLeave(CHAPartnerNode* partner, const PingReply& reply,
                                   std::optional<uint32_t> asked, uint32_t reached,
                                   bool cut_short) {
  const bool awaited = partner->AwaitsLeave();
  const char* stop = nullptr;
  if (asked == CHAPartnerNode::kLeaveRefused || asked == CHAPartnerNode::kLeaveRefusedCountedOut) {
    // Whether awaited or not: two nodes that each count the other out and serve leave one.
    stop = "refused to leave: it counts this node out too and serves on";
  } else if (!awaited || partner->GetSyncStatus() != HA_SYNC_STATUS_NOT_SYNCHRONIZED ||
             asked == os::kErrorSuccess || (reply.responded != 0 && !asked)) {
    // It left (or serves nothing out of step, or came back by a synchronisation since).
  } else if (cut_short) {
    // The settle's time ran out before the partner's answers came: it may serve on as in step
    // (it never heard that it is counted out), and what it answered too late is not known.
    // Leaving is the one decision that cannot leave two sides serving. This node has served no
    // client since the notice and answers GOOD none of the writes it held: it acknowledged
    // nothing the others lack, and it comes back only by a synchronisation from a node in step.
    // What serves on without it (the notice's sender, which counts the partner out and marked
    // what it missed, and perhaps the partner) serves as it would have had this node been gone.
    // Staying could: the partner, serving as in step, and this node would each acknowledge
    // writes the other lacks, and the one that left later had its own overwritten. A partner
    // whose service is gone serves nothing: beside it this node stays.
    if (!PartnerServiceGone(partner)) {
      stop = "was not settled within the settle's time and may serve on";
    }
  } else if (priority_ > partner->GetPriority() && !PartnerServiceGone(partner) &&
             !ReachedPartnerOutranks(partner, reached)) {
    // A partner in step that outranks it, cut off from it alike, is the side that keeps the
    // device: the notice of a node killed behind a cut link came from such a partner, and
    // leaving on the priorities alone left that partner on its own.
    stop = "could not be asked to leave and may serve on, with the better priority";
  }
  // Settled only once this node has left if it must: a write that missed the partner meanwhile
  // finds the leave still awaited and waits for a decision of its own.
  if (stop != nullptr && get_is_node_active() && !GetDeviceClosingFlag()) {
    LogAlways("%s: The partner '%s', which this node counts out, %s: this node leaves the "
              "mirror instead.",
              kSolve, partner->Name(), stop);
    const PartnerCommandBudget::Lifted unbounded;
    ShutdownCurrentNode(true, true, nullptr, true);
  } else if (awaited && get_is_node_active()) {
    LogAlways("%s: The leave of the partner '%s', counted out on a partner's notice, is settled: "
              "this node stays in the mirror.",
              kSolve, partner->Name());
  }
  partner->SettleLeave();
  return get_is_node_active();
}

void CHADevice::ShutdownAfterLostPartner(CHAPartnerNode* partner, bool storage_timeout,
                                         bool* shutdown) {
  const PartnerCommandBudget::Lifted unbounded;
  ReportEventA(
      storage_timeout
          ? IDS_EVENT_HA_DEVICE_NOT_SYNCHRONIZED_BECAUSE_SYNC_CONNECTION_FAILED_CAUSE_STORAGE_TIMEOUT
          : IDS_EVENT_HA_DEVICE_NOT_SYNCHRONIZED_BECAUSE_SYNC_CONNECTION_FAILED,
      {TargetName(), partner->Name()});
  ShutdownCurrentNode(true, true, nullptr, true);
  *shutdown = true;
}

void CHADevice::SolvePartnerCmdSendFailureUsingNodeMajority(CHAPartnerNode* partner,
                                                            bool* shutdown) {
  FunctionTracer trace(kMajority);
  std::vector<CHAPartnerNode*> voters;
  GetPartnerNodes(&voters, SYNCH_MIRROR | WITNESS_NODE);
  const uint32_t nodes = static_cast<uint32_t>(voters.size());
  uint32_t available = 0, heartbeat = 0;
  GetCountOfAvailablePartners(SYNCH_MIRROR | WITNESS_NODE, &available, 0, &heartbeat, true);
  const bool storage_timeout = IsExistStorageTaskTimeout();
  LogNodeInformation(available, heartbeat, storage_timeout);
  NotePerformanceDegradation(storage_timeout);
  // This node is one vote of its own.
  const uint32_t majority = (nodes + 1) / 2 + 1;
  bool stop = false;
  if (available + 1 < majority) {
    LogAlways("%s: Current node '%s' will shutdown because doesn't have majority ( available "
              "partners count = %d, sync nodes + witness = %d).",
              kMajority, TargetName().c_str(), static_cast<int>(available),
              static_cast<int>(nodes));
    stop = true;
  } else if (storage_timeout) {
    LogAlways("%s: Current node '%s' will shutdown because storage delay has ocerred.", kMajority,
              TargetName().c_str());
    stop = true;
  } else {
    uint32_t granted = 0;
    for (CHAPartnerNode* voter : voters) {
      if (voter == partner) continue;
      uint32_t ownership = 0;
      if (voter->SendGetNodeMajorityOwnershipCommand(&ownership) != 0) {
        LogAlways("%s: Sending ownership command to '%s' partner node has failed!", kMajority,
                  voter->Name());
      } else if (ownership != 0) {
        ++granted;
      }
    }
    if (granted + 1 < majority) {
      LogAlways("%s: Current node '%s' will shutdown because can't get majority ownership ( "
                "ownership partners count = %d, sync nodes + witness = %d).",
                kMajority, TargetName().c_str(), static_cast<int>(granted),
                static_cast<int>(nodes));
      stop = true;
    }
  }
  ShutdownPartner(partner, true);
  if (stop) ShutdownAfterLostPartner(partner, storage_timeout, shutdown);
}

bool CHADevice::ReachedPartnerOutranks(CHAPartnerNode* responder, uint32_t reached) {
  // The responder is cut off from such a partner too: deciding about it, the responder finds it
  // along no path and stops, its priority being the lower, so this node goes on beside it.
  // Stopping here by the priorities alone left the node of the highest priority on its own: a
  // three-node mirror whose node was killed while its link to this node was cut lost this
  // node's copy each time, though both survivors were in step.
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  for (CHAPartnerNode* other : partners) {
    if (other == responder || other->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED ||
        other->GetPriority() >= responder->GetPriority() ||
        !GetBitUlong(reached, other->GetPriority())) {
      continue;
    }
    LogAlways("%s: The partner '%s', which outranks the responder partner node('%s'), answered "
              "and reaches it along no path either: current node stays beside it.",
              kHeartbeat, other->Name(), responder->Name());
    return true;
  }
  return false;
}

void CHADevice::SolvePartnerCmdSendFailureUsingHeartbeat(CHAPartnerNode* partner, bool* shutdown) {
  FunctionTracer trace(kHeartbeat);
  const bool storage_timeout = IsExistStorageTaskTimeout();
  // Counted as the responder counts its own: synchronous mirrors over synchronisation channels,
  // storage and heartbeat partners over heartbeat channels.
  uint32_t own_sync = 0, own_heartbeat = 0;
  GetCountOfAvailablePartners(SYNCH_MIRROR, &own_sync,
                              SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE, &own_heartbeat, true);
  LogNodeInformation(own_sync, own_heartbeat, storage_timeout);
  NotePerformanceDegradation(storage_timeout);
  PingReply responder;
  uint32_t reached = 0;
  SendHeartbeatPingCmdWithRetransmission(
      partner, &responder, PartnerPriorityBitmap(SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE),
      &reached);
  if (responder.responded == 0) {
    // No answer along any path does not prove the partner gone: behind a cut network it runs on
    // and finds this node as silent. Unless its service is known gone, the priorities decide as
    // between two answering nodes, so that at most one side of a partition keeps the device,
    // and the side that keeps it tells the partner to stop along whatever path still carries.
    // This node's side holds the relays that answered without reaching the partner: when one
    // of them in step outranks the partner, this side keeps the device.
    // A service taken as gone by its refusing portals may still serve clients on another
    // network (only this node's links to it refused), so it is taken to serve on as well.
    uint32_t asked = os::kErrorFunctionFailed;
    if (!PartnerServiceGone(partner)) {
      if (priority_ > partner->GetPriority() && !ReachedPartnerOutranks(partner, reached)) {
        LogAlways("%s: Information about responder partner node('%s') was not obtained and it may "
                  "still run. Current node will be shutdown (partner's priority is higher).",
                  kHeartbeat, partner->Name());
        if (get_is_node_active()) ShutdownAfterLostPartner(partner, storage_timeout, shutdown);
        return;
      }
      asked = partner->SendHeartbeatPingShutdownCommand(kReasonLostConnection, false);
      if (LeftOnRefusal(partner, asked, storage_timeout, shutdown)) return;
    }
    LogAlways("%s: Information about responder partner node('%s') was not obtained. Responder "
              "partner node will be shutdown.",
              kHeartbeat, partner->Name());
    ShutdownPartner(partner, asked != os::kErrorSuccess);
    return;
  }
  const uint32_t responder_priority = partner->GetPriority();
  LogAlways("%s: Information about responder partner node('%s') was obtained: IsActive = %u, "
            "SyncStatus = %u, SyncCount = %u, HBCount = %u, IsExistStorageTaskTimeout = %u, "
            "Priority = %u.",
            kHeartbeat, partner->Name(), responder.active, responder.sync_status,
            responder.sync_partners, responder.all_partners, responder.degradation,
            responder_priority);
  bool self = false;
  if (responder.active == 0 || responder.degradation != 0) {
    self = false;
  } else if (storage_timeout) {
    self = true;
  } else if (m_PartnerNodes.size() > 2 && own_sync != responder.sync_partners) {
    self = own_sync < responder.sync_partners;
  } else if (m_PartnerNodes.size() > 2 && own_heartbeat != responder.all_partners) {
    self = own_heartbeat < responder.all_partners;
  } else {
    self = priority_ > responder_priority;
  }
  if (self) {
    if (get_is_node_active()) ShutdownAfterLostPartner(partner, storage_timeout, shutdown);
    return;
  }
  LogAlways("%s: Try to send shutdown command to partner node...", kHeartbeat);
  const uint32_t asked = partner->SendHeartbeatPingShutdownCommand(
      responder.degradation != 0 ? kReasonStorageTimeout : kReasonLostConnection, false);
  if (LeftOnRefusal(partner, asked, storage_timeout, shutdown)) return;
  ShutdownPartner(partner, asked != os::kErrorSuccess);
}

bool CHADevice::LeftOnRefusal(CHAPartnerNode* partner, uint32_t asked, bool storage_timeout,
                              bool* shutdown) {
  if (asked != CHAPartnerNode::kLeaveRefusedCountedOut) return false;
  // The partner serves and counts this node out (this node was given up while it could not
  // hear it, a freeze or a cut): it holds writes acknowledged without this node, so this node's
  // decision about it is stale, and counted out it would leave this node serving beside it on
  // older data. (A partner that refuses for another reason, or an older one, is counted out and
  // held to its word as before.)
  LogAlways("%s: The partner '%s' refused to leave: it serves and counts this node out. Current "
            "node will be shutdown.",
            kHeartbeat, partner->Name());
  if (get_is_node_active()) ShutdownAfterLostPartner(partner, storage_timeout, shutdown);
  return true;
}

}  // namespace duplane
