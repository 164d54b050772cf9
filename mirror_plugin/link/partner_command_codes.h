// The codes of the partner control commands (byte 1 of the 0xF3 CDB), which the senders of the
// partner node and the receivers of the command handling share.
#pragma once

#include <cstdint>

namespace duplane {

// These values go over the wire, so a changed number would be a different command to a partner
// that still uses the old one. The numbers 33, 41, 45, 58 to 63, 73 to 79 and 87 to 89 have no
// command here.
inline constexpr uint8_t COMMAND_HA_IS_DEVICE_READY = 2;
inline constexpr uint8_t COMMAND_HA_CHECK_BACKWARD_CONNECTION = 3;
inline constexpr uint8_t COMMAND_HA_RESERVATION_REGISTER_SESSION = 4;
inline constexpr uint8_t COMMAND_HA_RESERVATION_UNREGISTER_SESSION = 5;
inline constexpr uint8_t COMMAND_HA_RESERVATION_REQUEST = 6;
inline constexpr uint8_t COMMAND_HA_IMPORT_RESERVATION_REQUEST = 7;
inline constexpr uint8_t COMMAND_HA_IMPORT_VAAI_CAW_REQUEST = 8;
// Tries the heartbeat channels first, and its command version depends on the partner: 1 for
// version 88, 2 for 89, 97 and 98, otherwise 3.
inline constexpr uint8_t COMMAND_HA_HB_PING = 9;
inline constexpr uint8_t COMMAND_HA_HB_PING_SHUTDOWN = 10;
inline constexpr uint8_t COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY = 11;
inline constexpr uint8_t COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY = 12;
// The one command with failure pattern kD, so its sender can tell a partner that is not ready (21)
// from one that refuses (4320).
inline constexpr uint8_t COMMAND_HA_SYNCHRONIZATION_REQUEST = 13;
inline constexpr uint8_t COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST = 14;
inline constexpr uint8_t COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY = 15;
inline constexpr uint8_t COMMAND_HA_CLEAR = 16;
inline constexpr uint8_t COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY = 17;
inline constexpr uint8_t COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST = 18;
inline constexpr uint8_t COMMAND_HA_SYNCHRONIZATION_DELAY_CHANGED_NOTIFY = 19;
inline constexpr uint8_t COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST = 20;
// Gets a single attempt on whichever channel is reachable, with no second try on the other type.
inline constexpr uint8_t COMMAND_HA_ABANDONED_NOTIFY = 21;
inline constexpr uint8_t COMMAND_HA_RESET_LUN_NOTIFY = 22;
inline constexpr uint8_t COMMAND_HA_DIST_CRIT_SECTION_CMD = 23;
// Has no version gate: the default gate refuses commands while the partner's version is 0, which
// is just when the version has to be asked for.
inline constexpr uint8_t COMMAND_HA_PARTNER_NODE_VERSION_REQUEST = 24;
// This command and the next two also skip the version gate, and a transport error reaches their
// sender unchanged (pattern kC).
inline constexpr uint8_t COMMAND_HA_RESERVE_DISK_CAPACITY = 25;
inline constexpr uint8_t COMMAND_HA_GET_DISK_INFO = 26;
inline constexpr uint8_t COMMAND_HA_DISK_RESIZE = 27;
inline constexpr uint8_t COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST = 28;
inline constexpr uint8_t COMMAND_HA_KESTRIN_MOUNT = 29;
// The one command for which LogsResendThroughHeartbeat is true.
inline constexpr uint8_t COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY = 30;
inline constexpr uint8_t COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE = 31;
// Goes over heartbeat first and is repeated on the synchronisation channels only after a transport
// error, as is COMMAND_HA_REMOVE_PARTNER.
inline constexpr uint8_t COMMAND_HA_ADD_PARTNER_REQUEST = 32;
inline constexpr uint8_t COMMAND_HA_PARTNER_RESTORE = 34;
inline constexpr uint8_t COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE = 35;
inline constexpr uint8_t COMMAND_HA_ONE_TIME_AUTH_REQUEST = 36;
inline constexpr uint8_t COMMAND_HA_REMOVE_PARTNER = 37;
inline constexpr uint8_t COMMAND_HA_SET_UNIT_ATTENTION = 38;
inline constexpr uint8_t COMMAND_HA_GET_PARTNER_NODE_INFO = 39;
inline constexpr uint8_t COMMAND_HA_DIST_CAW_CONTROL = 40;
inline constexpr uint8_t COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER = 42;
inline constexpr uint8_t COMMAND_HA_CONTROL_CLIENT_TRAFFIC = 43;
inline constexpr uint8_t COMMAND_HA_CREATE_SNAPSHOT = 44;
inline constexpr uint8_t COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY = 46;
inline constexpr uint8_t COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS = 47;
// Its gate is a plain comparison with 100, so it also refuses numbers that the listed generations
// leave out, such as 90.
inline constexpr uint8_t COMMAND_HA_GET_SNAPSHOTS_LIST = 48;
inline constexpr uint8_t COMMAND_HA_DIST_SWMR_CMD = 49;
inline constexpr uint8_t COMMAND_HA_DELETE_TARGET_DEVICES = 50;
// The three log page commands are ungated and share pattern kC with the disk commands 25 to 27.
inline constexpr uint8_t COMMAND_HA_LOG_PAGE_METADATA = 51;
inline constexpr uint8_t COMMAND_HA_LOG_RECORD_PAYLOAD = 52;
inline constexpr uint8_t COMMAND_HA_LOG_PAGES_COUNT = 53;
inline constexpr uint8_t COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT = 54;
inline constexpr uint8_t COMMAND_HA_GET_ASYNC_TASK_STATUS = 55;
inline constexpr uint8_t COMMAND_HA_GET_BOOL_FLAG_VALUE = 56;
// The one gated command that is still sent to a partner whose version is 0.
inline constexpr uint8_t COMMAND_HA_TRACKER_MOUNT = 57;
inline constexpr uint8_t COMMAND_HA_PARTNER_NOTIFICATION = 64;
inline constexpr uint8_t COMMAND_HA_GET_VSS_INFO = 65;
inline constexpr uint8_t COMMAND_HA_POPULATE_TOKEN_INIT = 66;
inline constexpr uint8_t COMMAND_HA_POPULATE_TOKEN_EXEC = 67;
inline constexpr uint8_t COMMAND_HA_RECEIVE_ROD_TOKEN_INFO = 68;
inline constexpr uint8_t COMMAND_HA_COPY_ABORT_OPERATION = 69;
inline constexpr uint8_t COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP = 70;
inline constexpr uint8_t COMMAND_HA_SET_FAILOVER_CONF_TYPE = 71;
inline constexpr uint8_t COMMAND_HA_PREPARE_BEFORE_SNAPSHOT = 72;
inline constexpr uint8_t COMMAND_HA_FORWARD_CLIENT_SCSI = 80;
// Refused up to version 133, while the similar code 28 is refused only at version 0; both report
// failures by pattern kE.
inline constexpr uint8_t COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST = 81;
inline constexpr uint8_t COMMAND_HA_CALC_MD5_HASH = 83;
inline constexpr uint8_t COMMAND_HA_CHANGE_SNAPSHOT_METADATA = 84;
// This code and the next have no case of their own in the command set's switches and so take each
// default.
inline constexpr uint8_t COMMAND_HA_SYNCHRONIZATION_TRAFFIC_SHARE_CHANGED_NOTIFY = 85;
inline constexpr uint8_t COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY = 86;
// Stands out of numeric order; its value lies between 81 and 83.
inline constexpr uint8_t COMMAND_HA_GET_REPLICATION_STATS = 82;
// (90 was an agreement on a link secret over the link; a pair's secret now comes from the
// administrator alone, and a node that gets code 90 refuses it as an unknown command.)
// The administrator's CHAP settings of the sender's other partners' targets, for a partner that
// holds a link secret with the sender: data the text SealPartnerChapSettings makes under their
// secret (partner_chap_settings.h), parameter 0.
inline constexpr uint8_t COMMAND_HA_PARTNER_CHAP_SETTINGS = 91;

}  // namespace duplane
