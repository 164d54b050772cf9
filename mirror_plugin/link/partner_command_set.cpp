/*
 * Holds the per-command rules as switches over the command code, without any state. A sender asks
 * whether the partner's version refuses the command, which command version to send and which
 * channels to use; after the exchange, FailurePatternOf supplies the pattern that
 * MapPartnerFailure turns into an error code. A code without a case gets the defaults: refused
 * only at version 0, command version 1, synchronisation channels only, pattern kA. A new command
 * therefore needs a case in each switch where it differs from these.
 */
#include "mirror_plugin/link/partner_command_set.h"

#include "mirror_plugin/link/partner_command_codes.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// Both ends belong to the range.
bool Within(uint32_t version, uint32_t low, uint32_t high) {
  return version >= low && version <= high;
}

// The generations of partners, oldest first; each refused set is "up to" one of them.
bool UpTo89(uint32_t v) { return v == 0 || v == 88 || v == 89; }
// These sets hold listed versions, not every number below the limit: UpTo97(90) is false, so a
// gate built on it lets 90 through. Version 0 is in each of them, which is how an unknown partner
// is refused.
bool UpTo97(uint32_t v) { return UpTo89(v) || v == 97; }
bool UpTo99(uint32_t v) { return UpTo89(v) || Within(v, 97, 99); }
bool UpTo100(uint32_t v) { return UpTo89(v) || Within(v, 97, 100); }
bool UpTo101(uint32_t v) { return UpTo89(v) || Within(v, 97, 101); }
// Adds the versions from 128 on to the older sets. UpTo(v, 130) holds for 101, 128 and 130, but
// not for 110 or 131.
bool UpTo(uint32_t v, uint32_t last_refused) { return UpTo101(v) || Within(v, 128, last_refused); }

}  // namespace

// The default is true, so a new command is gated unless it is listed here.
bool HasVersionGate(uint8_t code) {
  switch (code) {
    case COMMAND_HA_IS_DEVICE_READY:
    case COMMAND_HA_CHECK_BACKWARD_CONNECTION:
    case COMMAND_HA_PARTNER_NODE_VERSION_REQUEST:
    case COMMAND_HA_RESERVE_DISK_CAPACITY:
    case COMMAND_HA_GET_DISK_INFO:
    case COMMAND_HA_DISK_RESIZE:
    case COMMAND_HA_LOG_PAGE_METADATA:
    case COMMAND_HA_LOG_RECORD_PAYLOAD:
    case COMMAND_HA_LOG_PAGES_COUNT:
      return false;
    default:
      return true;
  }
}

bool IsRefusedByPartnerVersion(uint8_t code, uint32_t v) {
  // Must come before the switch: an ungated code has no case there, and the default would refuse
  // it at version 0.
  if (!HasVersionGate(code)) return false;
  switch (code) {
    case COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE:
    case COMMAND_HA_ADD_PARTNER_REQUEST:
    case COMMAND_HA_PARTNER_RESTORE:
    case COMMAND_HA_ONE_TIME_AUTH_REQUEST:
    case COMMAND_HA_REMOVE_PARTNER:
    case COMMAND_HA_GET_PARTNER_NODE_INFO:
      return v == 0 || v == 88;
    case COMMAND_HA_KESTRIN_MOUNT:
    case COMMAND_HA_GET_ASYNC_TASK_STATUS:
      return UpTo99(v);
    case COMMAND_HA_DIST_CAW_CONTROL:
      return UpTo89(v);
    case COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER:
    case COMMAND_HA_CONTROL_CLIENT_TRAFFIC:
    case COMMAND_HA_CREATE_SNAPSHOT:
    case COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY:
    case COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS:
    case COMMAND_HA_DIST_SWMR_CMD:
    case COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT:
    case COMMAND_HA_GET_BOOL_FLAG_VALUE:
      return UpTo100(v);
    case COMMAND_HA_GET_SNAPSHOTS_LIST:
      // Differs from UpTo100 for unlisted numbers: 90 is refused here.
      return v <= 100;
    case COMMAND_HA_DELETE_TARGET_DEVICES:
      return UpTo97(v);
    case COMMAND_HA_TRACKER_MOUNT:
      return v != 0 && UpTo100(v);  // a partner of unknown version is sent the mount
    case COMMAND_HA_PARTNER_NOTIFICATION:
    case COMMAND_HA_GET_VSS_INFO:
      return UpTo101(v);
    case COMMAND_HA_POPULATE_TOKEN_INIT:
    case COMMAND_HA_POPULATE_TOKEN_EXEC:
      return UpTo(v, 129);
    case COMMAND_HA_COPY_ABORT_OPERATION:
    case COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP:
    case COMMAND_HA_SET_FAILOVER_CONF_TYPE:
      return UpTo(v, 130);
    case COMMAND_HA_PREPARE_BEFORE_SNAPSHOT:
    case COMMAND_HA_FORWARD_CLIENT_SCSI:
      return UpTo(v, 131);
    case COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST:
    case COMMAND_HA_GET_REPLICATION_STATS:
      // Covers 0 and the gaps between generations as well, so 110 is refused, which UpTo(v, 133)
      // would not do.
      return v <= 133;
    case COMMAND_HA_CHANGE_SNAPSHOT_METADATA:
      return UpTo(v, 133);
    default:
      return v == 0;
  }
}

// Does not look at the gate, so its answer only matters for a version that
// IsRefusedByPartnerVersion lets through. Where a case lists versions, the last value serves the
// unlisted ones, newer and unknown alike: a ping to version 0 gets 3.
uint16_t CommandVersionFor(uint8_t code, uint32_t v) {
  switch (code) {
    case COMMAND_HA_HB_PING:
    case COMMAND_HA_HB_PING_SHUTDOWN:
      return v == 88 ? 1 : (v == 89 || v == 97 || v == 98) ? 2 : 3;
    case COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST:
    case COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY:
    case COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST:
      return (v == 88 || v == 89 || Within(v, 97, 100)) ? 1 : 2;
    case COMMAND_HA_DIST_CRIT_SECTION_CMD:
      return (v == 88 || v == 89) ? 1 : 2;
    case COMMAND_HA_ADD_PARTNER_REQUEST:
      // Version 97 gives 1, 129 gives 2 and 130 gives 3. Version 88 would also give 3, but the
      // gate refuses it.
      return (v == 89 || v == 97) ? 1 : (Within(v, 98, 101) || v == 128 || v == 129) ? 2 : 3;
    case COMMAND_HA_GET_PARTNER_NODE_INFO:
      // A ladder, one step per change of the command: 101 gives 1, 128 gives 2, 131 gives 3, 133
      // gives 4, 134 gives 5 and 135 gives 6.
      if (v == 89 || Within(v, 97, 101)) return 1;
      if (v == 128) return 2;
      if (Within(v, 129, 131)) return 3;
      if (v == 132 || v == 133) return 4;
      return v == 134 ? 5 : 6;
    case COMMAND_HA_DIST_CAW_CONTROL:
      return (Within(v, 97, 101) || Within(v, 128, 132)) ? 1 : 2;
    case COMMAND_HA_CREATE_SNAPSHOT:
      // There is no 1 here, since the gate refuses the listed versions up to 100 and 101 already
      // gets 2.
      return (v == 101 || Within(v, 128, 134)) ? 2 : 3;
    case COMMAND_HA_GET_SNAPSHOTS_LIST:
      return v < 134 ? 1 : 2;
    case COMMAND_HA_GET_ASYNC_TASK_STATUS:
      return (v == 100 || v == 101 || v == 128 || v == 129) ? 1 : 2;
    case COMMAND_HA_PREPARE_BEFORE_SNAPSHOT:
      return Within(v, 132, 134) ? 1 : 2;
    default:
      return 1;
  }
}

// Only names the order; the sender has to carry it out. With the OnTransportError orders, a
// partner that answered with a bad status is not asked again over the other channel type.
PartnerChannelOrder ChannelOrderOf(uint8_t code) {
  switch (code) {
    case COMMAND_HA_HB_PING:
    case COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY:
      return PartnerChannelOrder::kHeartbeatThenSync;
    case COMMAND_HA_HB_PING_SHUTDOWN:
    case COMMAND_HA_ADD_PARTNER_REQUEST:
    case COMMAND_HA_REMOVE_PARTNER:
      return PartnerChannelOrder::kHeartbeatThenSyncOnTransportError;
    case COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST:
    case COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY:
    case COMMAND_HA_DELETE_TARGET_DEVICES:
    case COMMAND_HA_GET_REPLICATION_STATS:
      return PartnerChannelOrder::kSyncThenHeartbeatOnTransportError;
    case COMMAND_HA_DIST_CRIT_SECTION_CMD:
    case COMMAND_HA_PARTNER_NODE_VERSION_REQUEST:
    case COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY:
    case COMMAND_HA_DIST_SWMR_CMD:
    case COMMAND_HA_PARTNER_CHAP_SETTINGS:
      return PartnerChannelOrder::kSyncThenHeartbeat;
    case COMMAND_HA_ABANDONED_NOTIFY:
      return PartnerChannelOrder::kHeartbeatOrSync;
    default:
      return PartnerChannelOrder::kSync;
  }
}

bool LogsResendThroughHeartbeat(uint8_t code) {
  return code == COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY;
}

// The pattern decides how much the sender learns: kA gives one code for every failure, kB
// separates transport errors from bad statuses, and kC and kE pass the transport's own code on.
PartnerFailurePattern FailurePatternOf(uint8_t code) {
  switch (code) {
    case COMMAND_HA_SYNCHRONIZATION_REQUEST:
      return PartnerFailurePattern::kD;
    case COMMAND_HA_RESERVE_DISK_CAPACITY:
    case COMMAND_HA_GET_DISK_INFO:
    case COMMAND_HA_DISK_RESIZE:
    case COMMAND_HA_LOG_PAGE_METADATA:
    case COMMAND_HA_LOG_RECORD_PAYLOAD:
    case COMMAND_HA_LOG_PAGES_COUNT:
      return PartnerFailurePattern::kC;
    case COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST:
    case COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST:
      return PartnerFailurePattern::kE;
    case COMMAND_HA_KESTRIN_MOUNT:
    case COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE:
    case COMMAND_HA_DIST_CAW_CONTROL:
    case COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER:
    case COMMAND_HA_CONTROL_CLIENT_TRAFFIC:
    case COMMAND_HA_CREATE_SNAPSHOT:
    case COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY:
    case COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS:
    case COMMAND_HA_DELETE_TARGET_DEVICES:
    case COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT:
    case COMMAND_HA_GET_ASYNC_TASK_STATUS:
    case COMMAND_HA_GET_BOOL_FLAG_VALUE:
    case COMMAND_HA_PARTNER_NOTIFICATION:
    case COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP:
    case COMMAND_HA_PARTNER_CHAP_SETTINGS:
      return PartnerFailurePattern::kB;
    default:
      return PartnerFailurePattern::kA;
  }
}

// A transport error takes precedence over the status in each pattern that tells them apart. With
// kB, transport 0 and status 2 give 1359, while any transport error gives 1627.
uint32_t MapPartnerFailure(PartnerFailurePattern pattern, uint32_t transport, uint8_t status,
                           const uint8_t* sense) {
  constexpr uint8_t kSenseKeyNotReady = 2;
  if (transport == os::kErrorSuccess && status == 0) return os::kErrorSuccess;
  const bool transport_error = transport != os::kErrorSuccess;
  switch (pattern) {
    case PartnerFailurePattern::kA:
      return os::kErrorFunctionFailed;
    case PartnerFailurePattern::kB:
      return transport_error ? os::kErrorFunctionFailed : os::kErrorInternalError;
    case PartnerFailurePattern::kC:
      return transport_error ? transport : os::kErrorUnidentifiedError;
    case PartnerFailurePattern::kD:
      if (transport_error) return os::kErrorFunctionFailed;
      // In fixed-format sense data the key is the low four bits of byte 2, and the mask drops the
      // flags above it: 0x42 still reads as 2. A sense pointer that is not null must have at least
      // three bytes behind it.
      return sense != nullptr && (sense[2] & 0x0F) == kSenseKeyNotReady ? os::kErrorNotReady
                                                                        : os::kErrorRequestRefused;
    case PartnerFailurePattern::kE:
      return transport_error ? transport : os::kErrorFunctionFailed;
  }
  // Reached only with a value outside the enumeration, as each named pattern returns above.
  return os::kErrorFunctionFailed;
}

}  // namespace duplane
