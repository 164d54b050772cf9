// The device's event queue and thread, and its one path of event reports to the storage
// service. The partner nodes and the synchronisation queue what happened to a partner's
// channels or synchronisation, or to the storage's I/O; the event thread takes one notification
// per wake under the partner list's reader lock, records the partner's status in the header,
// reports the event and, for lost synchronisation links and failed storage I/O, starts the
// failover.
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/service_events.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr char kEventProc[] = "CHADevice::EventProc";
constexpr char kReport[] = "CHADevice::ReportEventA";

// ReportEventA looks each code up with FindServiceEvent and refuses one that is not found, so a
// new code must be known there as well.
constexpr uint16_t IDS_EVENT_HA_PARTNER_CONNECTION_ESTABLISHED = 777;
constexpr uint16_t IDS_EVENT_HA_PARTNER_CONNECTION_FAILED = 778;
constexpr uint16_t IDS_EVENT_HA_PARTNER_ALL_CONNECTIONS_FAILED = 779;
constexpr uint16_t IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_STARTED = 780;
constexpr uint16_t IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_CANCELED = 781;
constexpr uint16_t IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY = 782;
constexpr uint16_t IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_FAILED = 783;
constexpr uint16_t IDS_EVENT_HA_DEVICE_NOT_SYNCHRONIZED_STORAGE_IO_OPERATION_FAILED = 790;
constexpr uint16_t IDS_EVENT_CODE_HA_CONNECT_AUTH_ERROR = 814;

// Compared with a notification's ulChannelManagerId: it is the manager whose loss calls for a
// failover decision.
constexpr uint32_t kSyncChannels = 1;

const char* ChannelKind(const CHAPartnerISCSIChannelManager& manager) {
  switch (manager.GetChannelType()) {
    case HA_CHANNEL_TYPE_SYNC:
      return "synchronization";
    case HA_CHANNEL_TYPE_HEARTBEAT:
      return "heartbeat";
    default:
      return "unknown";
  }
}

// The buffer is zeroed first, so a partner that writes no name yields an empty string. The result
// is a copy, independent of the partner object.
std::string NodeNameTargetName(const CHAPartnerNode& partner) {
  char name[260] = {};
  partner.GetNodeNameTargetName(name);
  return name;
}

}  // namespace

// Returns 0 when the service took the event and -1 otherwise; EventProc ignores the result, so a
// failed report never holds up the handling of the event itself. The texts go by position, and
// their order must suit the event code.
int CHADevice::ReportEventA(uint16_t code, const std::vector<std::string>& texts) {
  if (service_callback() == nullptr) {
    LogAlways("%s: Callback is not initiatlized by service!", kReport);
    return -1;
  }
  if (FindServiceEvent(code) == nullptr) {
    LogAlways("%s: Unknown event code %d!", kReport, static_cast<int>(code));
    return -1;
  }
  std::vector<const char*> pointers;
  // The pointers borrow from texts, which must stay unchanged until ReportServiceEvent returns.
  // The temporary lists passed by EventProc live to the end of the call, which is enough.
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  const uint32_t result = ReportServiceEvent(service_callback(), service_context(), code, pointers);
  if (result == 8) {
    LogAlways("%s: Memory allocation error!", kReport);
  } else if (result != 0) {
    LogAlways("%s: Error reporting event to service! Error code %d.", kReport,
              static_cast<int>(result));
  }
  return result == 0 ? 0 : -1;
}

// Start and stop take the same lock, so two threads cannot start and stop the event thread at
// once. EventProc is the body handed to the queue.
uint32_t CHADevice::RunWaitEventThread() {
  std::lock_guard hold(event_thread_lock_);
  return events_.Run("CHADevice", "device-events", [this] { EventProc(); });
}

uint32_t CHADevice::StopWaitEventThread() {
  std::lock_guard hold(event_thread_lock_);
  const uint32_t result = events_.Stop("CHADevice");
  if (result == 0) LogDetail("%s: EXITing with success", "CHADevice::StopWaitEventThread");
  return result;
}

// The notification is queued first, and only then are the waiters for a link change woken. The
// range test relies on the order of the notification enumerators: one placed between these two
// bounds would wake the waiters too.
void CHADevice::AddEventToQueue(const HANotification& notification) {
  events_.Add(notification);
  // A channel's or a manager's change of validity: its flags are already what it tells.
  if (notification.NotifyNumber >= HA_NN_CHANNEL_BECOME_VALID &&
      notification.NotifyNumber <= HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED) {
    link_change_wake_.WakeAll();
  }
}

// Drops what is still queued for a partner. A notification already taken by EventProc is out of
// reach, which is why EventProc looks the partner up again by ID and accepts that it is gone.
void CHADevice::RemovePartnerEventsFromQueue(int32_t partner_id) {
  events_.RemovePartner(partner_id);
}

// Handles one notification. It carries IDs and not pointers, so partner, manager and channel are
// looked up anew; any of them may have gone since the event was queued, and a lookup that finds
// nothing is logged and ends the handling.
void CHADevice::EventProc() {
  HANotification event{};
  events_.Take(&event);
  LogDetail(
      "%s: Params(NotifyNumber = %d, ulChannelId = %u, ulChannelManagerId = %u, "
      "ulPartnerNodeId = %u) ENTERed",
      kEventProc, static_cast<int>(event.NotifyNumber), event.ulChannelId, event.ulChannelManagerId,
      event.ulPartnerNodeId);
  // Held until the return, through the reports and the failover calls as well, so the partner
  // found below stays in the list while it is used.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  const std::string target = TargetName();
  // Handled before the partner lookup because a storage failure concerns this node and not a
  // partner.
  if (event.NotifyNumber == HA_NN_STORAGE_IO_OPERATION_FAILED) {
    LogDetail("%s: Event: HA_NN_STORAGE_IO_OPERATION_FAILED, Target name: '%s'", kEventProc,
              target.c_str());
    // The node steps down only if it is active and a synchronised partner exists to carry on.
    // Without one, shutting down would take away the last copy in step, so the failure is only
    // logged.
    if (get_is_node_active() && IsExistSynchronizedPartner()) {
      // Reported before the shutdown, while the node is still in the state the event describes.
      ReportEventA(IDS_EVENT_HA_DEVICE_NOT_SYNCHRONIZED_STORAGE_IO_OPERATION_FAILED, {target});
      ShutdownCurrentNode(true, true, nullptr, true);
    }
    return;
  }
  // Tested before the lookup, so that a bad number is logged as such and not as a missing partner.
  if (event.NotifyNumber < HA_NN_CHANNEL_BECOME_VALID ||
      event.NotifyNumber > HA_NN_HAND_OVER_PARTNER_CHAP) {
    LogAlways("%s: failed, unknown notification number!", kEventProc);
    return;
  }
  CHAPartnerNode* partner = GetPartnerNodeByID(event.ulPartnerNodeId);
  if (partner == nullptr) {
    LogAlways("%s: Partner node with ID = %u is not found!", kEventProc, event.ulPartnerNodeId);
    return;
  }
  const std::string partner_name = NodeNameTargetName(*partner);
  switch (event.NotifyNumber) {
    case HA_NN_CHANNEL_BECOME_VALID:
    // One body for both changes. A channel that came up gives event 777, one that went down 778,
    // with the same four texts: target, kind of channel, address, partner.
    case HA_NN_CHANNEL_BECOME_NOT_VALID: {
      const bool valid = event.NotifyNumber == HA_NN_CHANNEL_BECOME_VALID;
      CHAPartnerISCSIChannelManager* manager =
          partner->GetChannelManngerById(event.ulChannelManagerId);
      if (manager == nullptr) {
        LogAlways("%s: Channel manager with ID = %u is not found!", kEventProc,
                  event.ulChannelManagerId);
        return;
      }
      CHAPartnerISCSIChannel* channel = manager->GetChannelById(event.ulChannelId);
      if (channel == nullptr) {
        LogAlways("%s: Channel with ID = %u is not found!", kEventProc, event.ulChannelId);
        return;
      }
      ConnParams connection{};
      channel->GetDeviceConnectionParams(&connection);
      ReportEventA(valid ? IDS_EVENT_HA_PARTNER_CONNECTION_ESTABLISHED
                         : IDS_EVENT_HA_PARTNER_CONNECTION_FAILED,
                   {target, ChannelKind(*manager), connection.szIPAddress, partner_name});
      LogDetail("%s: Event: %s, Partner node: '%s', ulChannelManagerId = %u, ulChannelId = %u.",
                kEventProc, valid ? "HA_NN_CHANNEL_BECOME_VALID" : "HA_NN_CHANNEL_BECOME_NOT_VALID",
                partner_name.c_str(), event.ulChannelManagerId, event.ulChannelId);
      if (valid) {
        // A channel coming up is one chance to hand the CHAP data over, and
        // HA_NN_HAND_OVER_PARTNER_CHAP below is the other. Both act only if
        // TakePartnerChapHandOver says so.
        if (partner->TakePartnerChapHandOver()) HandOverPartnerChap(partner);
        // A partner given up while its links were down may never have heard of it (the request
        // to stop ran out with them): it would serve on as in step, sent none of this node's
        // writes, and be counted out here for good.
        if (partner->GetNodeType() == SYNCH_MIRROR &&
            partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED && get_is_node_active()) {
          AskPartnerToLeave(partner->Name());
        }
      }
      return;
    }
    // Asks for the hand-over without a channel having changed.
    case HA_NN_HAND_OVER_PARTNER_CHAP:
      if (partner->TakePartnerChapHandOver()) HandOverPartnerChap(partner);
      return;
    // Logged only: each channel reports its own connection through the case above.
    case HA_NN_ALL_CHANNELS_BECOME_VALID:
      LogDetail(
          "%s: Event: HA_NN_ALL_CHANNELS_BECOME_VALID, Partner node: '%s', "
          "ulChannelManagerId = %u.",
          kEventProc, partner_name.c_str(), event.ulChannelManagerId);
      return;
    case HA_NN_ALL_CHANNELS_BECOME_NOT_VALID: {
      // A missing manager costs only the event. The failover decision below needs just the ID, so
      // it must not depend on this lookup.
      if (CHAPartnerISCSIChannelManager* manager =
              partner->GetChannelManngerById(event.ulChannelManagerId)) {
        ReportEventA(IDS_EVENT_HA_PARTNER_ALL_CONNECTIONS_FAILED,
                     {target, ChannelKind(*manager), partner_name});
      }
      LogDetail(
          "%s: Event: HA_NN_ALL_CHANNELS_BECOME_NOT_VALID, Partner node: '%s', "
          "ulChannelManagerId = %u.",
          kEventProc, partner_name.c_str(), event.ulChannelManagerId);
      // Losing the heartbeat links alone is reported and goes no further. Heartbeat and witness
      // nodes are left out whichever links fail; the mask tests both kinds at once.
      if (event.ulChannelManagerId == kSyncChannels &&
          (node_type() & (HEARTBEAT_NODE | WITNESS_NODE)) == 0) {
        // Whatever the decision, what the partner sent last may have stayed with this node.
        PassOnWritesOfGonePartner(partner);
        PassOnResizeOfGonePartner(partner);
        // Comes last, after the partner's writes and resize have been passed on, because the
        // decision may change this node's state.
        SolvePartnerCmdSendFailure(partner, nullptr);
      }
      return;
    }
    case HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED:
      LogDetail(
          "%s: Event: HA_NN_FIRST_VALID_CONNECTION_ESTABLISHED, Partner node: '%s', "
          "ulChannelManagerId = %u, ulChannelId = %u.",
          kEventProc, partner_name.c_str(), event.ulChannelManagerId, event.ulChannelId);
      return;
    // The header records 0 when a synchronisation starts, is cancelled or fails, and 1 only when
    // it completes. A node that goes down halfway therefore finds the partner marked as not
    // synchronised.
    case HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED: {
      UpdateHdrStatus(partner, 0, true, false);
      // For this notification the argument holds the type of synchronisation, shown by name in the
      // event.
      const char* type = SyncTypeDisplayName(event.argument);
      ReportEventA(IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_STARTED, {target, type, partner_name});
      LogDetail(
          "%s: Event: HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED, Partner node: '%s', "
          "Synchronization type: '%s' ",
          kEventProc, partner_name.c_str(), type);
      return;
    }
    case HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED:
      UpdateHdrStatus(partner, 0, true, false);
      ReportEventA(IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_CANCELED, {target, partner_name});
      LogDetail("%s: Event: HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED, Partner node: '%s'",
                kEventProc, partner_name.c_str());
      return;
    // The only case that records 1. The header is updated before the report, so the service does
    // not hear of success before the update has been made.
    case HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY:
      UpdateHdrStatus(partner, 1, true, false);
      ReportEventA(IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY,
                   {target, partner_name});
      LogDetail(
          "%s: Event: HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY, Partner "
          "node: '%s'",
          kEventProc, partner_name.c_str());
      return;
    case HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR:
      UpdateHdrStatus(partner, 0, true, false);
      ReportEventA(IDS_EVENT_HA_PARTNER_SYNCHRONIZATION_FAILED, {target, partner_name});
      LogDetail(
          "%s: Event: HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR, Partner "
          "node: '%s'",
          kEventProc, partner_name.c_str());
      return;
    // Leaves the header alone: a refused login says nothing about whether the partner's data is in
    // step.
    case HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR:
      ReportEventA(IDS_EVENT_CODE_HA_CONNECT_AUTH_ERROR, {target, partner->Name()});
      LogDetail(
          "%s: Event: HA_NN_CONNECTION_ATTEMPT_AUTH_ERROR, Target name: '%s', Partner "
          "target name '%s'.",
          kEventProc, target.c_str(), partner_name.c_str());
      return;
    // Catches a number inside the accepted range that has no case here.
    default:
      LogAlways("%s: failed, unknown notification number!", kEventProc);
      return;
  }
}

}  // namespace duplane
