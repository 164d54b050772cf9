/*
 * Turns the code byte of a partner command into text for the log and tells the dispatch whether to
 * take the command, both from one constant table that FindRow searches.
 * CHADevice::OnScsiOp_CustomControl fetches the name and the description for its log lines before
 * it asks IsPartnerCommandCode, so the two text lookups must have an answer for an unknown code as
 * well. Their fallback buffers, one pair per thread, are the only data kept here that changes
 * between calls. The other functions stand alone and work on their arguments, except that the
 * identifier generator also draws on a clock and a random UUID.
 */
#include "mirror_plugin/commands/partner_commands.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/runtime/md5.h"
#include "platform/os/uuid.h"

namespace duplane {
namespace {

// Both texts are string literals, so the lookups can hand out the pointers themselves without
// copying and no caller has to free them.
struct CommandRow {
  // The search key, as wide as the code byte the dispatch passes in. The braces of the table
  // refuse a constant that does not fit in a byte at compile time, so no code can be cut short
  // silently.
  uint8_t code;
  const char* name;
  const char* description;
};

// A row does two jobs: it gives a code its texts and it makes IsPartnerCommandCode accept that
// code. Taking a row out therefore makes the dispatch refuse the command before RunPartnerReceiver
// sees it, and adding one lets the code through to that function. The order of the rows carries no
// meaning, because they are compared by value and not indexed by code.
constexpr CommandRow kCommands[] = {
    {COMMAND_HA_IS_DEVICE_READY,
     "COMMAND_HA_IS_DEVICE_READY",
     "Check if device is ready"},
    {COMMAND_HA_CHECK_BACKWARD_CONNECTION,
     "COMMAND_HA_CHECK_BACKWARD_CONNECTION",
     "A partner wants to know if the bidirectional link has been established"},
    {COMMAND_HA_RESERVATION_REGISTER_SESSION,
     "COMMAND_HA_RESERVATION_REGISTER_SESSION",
     "A partner has updated the reservation object with a new session"},
    {COMMAND_HA_RESERVATION_UNREGISTER_SESSION,
     "COMMAND_HA_RESERVATION_UNREGISTER_SESSION",
     "A partner has removed a client session from the reservation object"},
    {COMMAND_HA_RESERVATION_REQUEST,
     "COMMAND_HA_RESERVATION_REQUEST",
     "A partner has sent a reservation request to update the reservation object"},
    {COMMAND_HA_IMPORT_RESERVATION_REQUEST,
     "COMMAND_HA_IMPORT_RESERVATION_REQUEST",
     "A partner has sent a request to import the persistent reservation object's state"},
    {COMMAND_HA_IMPORT_VAAI_CAW_REQUEST,
     "COMMAND_HA_IMPORT_VAAI_CAW_REQUEST",
     "A partner has sent a request to import the VAAI CAW blocks list"},
    {COMMAND_HA_HB_PING,
     "COMMAND_HA_HB_PING",
     "A partner has sent a heartbeat PING command"},
    {COMMAND_HA_HB_PING_SHUTDOWN,
     "COMMAND_HA_HB_PING_SHUTDOWN",
     "A partner has requested us to shut"},
    {COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY,
     "COMMAND_HA_CURRENT_NODE_SHUTDOWN_NOTIFY",
     "A partner notifies about his shutdown"},
    {COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY,
     "COMMAND_HA_CURRENT_NODE_RESTORE_NOTIFY",
     "A partner notifies about his restoration"},
    {COMMAND_HA_SYNCHRONIZATION_REQUEST,
     "COMMAND_HA_SYNCHRONIZATION_REQUEST",
     "A partner requests us to start a synchronisation"},
    {COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
     "COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST",
     "A partner wants to know the synchronisation status and progress(percentage)"},
    {COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY,
     "COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY",
     "A partner is about to start the synchronisation"},
    {COMMAND_HA_CLEAR,
     "COMMAND_HA_CLEAR",
     "A partner has requested us to clear a block of storage for the synchronous"
     " initialisation"},
    {COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY,
     "COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY",
     "A partner notifies about his synchronisation status and progress"},
    {COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST,
     "COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUS_AND_PROGRESS_REQUEST",
     "A partner has requested the synchronisation status and progress (percentage)"},
    {COMMAND_HA_SYNCHRONIZATION_DELAY_CHANGED_NOTIFY,
     "COMMAND_HA_SYNCHRONIZATION_DELAY_CHANGED_NOTIFY",
     "A partner has requested us to change the synchronization delay"},
    {COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST,
     "COMMAND_HA_PARTNER_SYNCHRONIZATION_STATUSES_REQUEST",
     "A partner has requested the synchronisation statuses from the device header"},
    {COMMAND_HA_ABANDONED_NOTIFY,
     "COMMAND_HA_ABANDONED_NOTIFY",
     "A partner has notified that this node was abandoned"},
    {COMMAND_HA_RESET_LUN_NOTIFY,
     "COMMAND_HA_RESET_LUN_NOTIFY",
     "A partner notifies about a RESET_LUN command"},
    {COMMAND_HA_DIST_CRIT_SECTION_CMD,
     "COMMAND_HA_DIST_CRIT_SECTION_CMD",
     "A partner is about to acquire/release a distributed critical section"},
    {COMMAND_HA_PARTNER_NODE_VERSION_REQUEST,
     "COMMAND_HA_PARTNER_NODE_VERSION_REQUEST",
     "A partner has requested our version number"},
    {COMMAND_HA_RESERVE_DISK_CAPACITY,
     "COMMAND_HA_RESERVE_DISK_CAPACITY",
     "A partner has requested us to reserve some storage space"},
    {COMMAND_HA_GET_DISK_INFO,
     "COMMAND_HA_GET_DISK_INFO",
     "A partner has requested the physical characteristics of the underlying storage"},
    {COMMAND_HA_DISK_RESIZE,
     "COMMAND_HA_DISK_RESIZE",
     "A partner has requested us to resize the underlying device"},
    {COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST,
     "COMMAND_HA_PARTNER_NET_INTERFACES_REQUEST",
     "A partner has requested the list of network interfaces"},
    {COMMAND_HA_KESTRIN_MOUNT,
     "COMMAND_HA_KESTRIN_MOUNT",
     "A partner notifies that the MS initiator is about to mount the Kestrin HA device"},
    {COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY,
     "COMMAND_HA_REMOTE_WRITE_TO_PARTNER_FAILED_NOTIFY",
     "A partner notifies about a failed write request to the remote node"},
    {COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE,
     "COMMAND_HA_PARTNER_SYNC_BITMAP_UPDATE",
     "A partner has requested an update of the fast synchronisation bitmap"},
    {COMMAND_HA_ADD_PARTNER_REQUEST,
     "COMMAND_HA_ADD_PARTNER_REQUEST",
     "A partner has requested us to add a new node"},
    {COMMAND_HA_PARTNER_RESTORE,
     "COMMAND_HA_PARTNER_RESTORE",
     "A partner node has become operational after the initial synchronisation"},
    {COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE,
     "COMMAND_HA_CHECK_SYNC_TYPE_AVAILABLE",
     "A partner has asked if the local node is able to execute the specified"
     " synchronisation algorithm"},
    {COMMAND_HA_ONE_TIME_AUTH_REQUEST,
     "COMMAND_HA_ONE_TIME_AUTH_REQUEST",
     "A partner hes requested the local node to grant an one-time authentication credentials"},
    {COMMAND_HA_REMOVE_PARTNER,
     "COMMAND_HA_REMOVE_PARTNER",
     "A partner has requested us to remove another node"},
    {COMMAND_HA_SET_UNIT_ATTENTION,
     "COMMAND_HA_SET_UNIT_ATTENTION",
     "A partner has notified us about a pending UNIT_ATTENTION condition"},
    {COMMAND_HA_GET_PARTNER_NODE_INFO,
     "COMMAND_HA_GET_PARTNER_NODE_INFO",
     "A partner has requested the state of the local storage device"},
    {COMMAND_HA_DIST_CAW_CONTROL,
     "COMMAND_HA_DIST_CAW_CONTROL",
     "A partner has notified about the distributed COMPARE_AND_WRITE SCSI request"},
    {COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER,
     "COMMAND_HA_RETRANSMISSION_CLIENT_TRAFFIC_ON_OFF_FOR_PARTNER",
     "A partner has requested the local node to enable/disable retransmission of the"
     " client's traffic"},
    {COMMAND_HA_CONTROL_CLIENT_TRAFFIC,
     "COMMAND_HA_CONTROL_CLIENT_TRAFFIC",
     "A partner has requested the local node to block/release client's requests"},
    {COMMAND_HA_CREATE_SNAPSHOT,
     "COMMAND_HA_CREATE_SNAPSHOT",
     "A partner has requested the local node to commit a snapshot"},
    {COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY,
     "COMMAND_HA_LAST_SYNCHRONOUS_SNAPSHOT_ID_NOTIFY",
     "A partner has requested an ID of the last snapshot"},
    {COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS,
     "COMMAND_HA_DELETE_SNAPSHOTS_WITH_LIST_OF_EXCEPTIONS",
     "A partner has requsted to delete a set of snapshots"},
    {COMMAND_HA_GET_SNAPSHOTS_LIST,
     "COMMAND_HA_GET_SNAPSHOTS_LIST",
     "A partner has requested a list of the existing snapshots"},
    {COMMAND_HA_DIST_SWMR_CMD,
     "COMMAND_HA_DIST_SWMR_CMD",
     "A partner is about to acquire/release a distributed RW lock as a mutator"},
    {COMMAND_HA_DELETE_TARGET_DEVICES,
     "COMMAND_HA_DELETE_TARGET_DEVICES",
     "A partner has requested the local node to delete itself with the storage device"},
    {COMMAND_HA_LOG_PAGE_METADATA,
     "COMMAND_HA_LOG_PAGE_METADATA",
     "A partner has sent a single page of the replication log"},
    {COMMAND_HA_LOG_RECORD_PAYLOAD,
     "COMMAND_HA_LOG_RECORD_PAYLOAD",
     "Send a data payload of a single log record"},
    {COMMAND_HA_LOG_PAGES_COUNT,
     "COMMAND_HA_LOG_PAGES_COUNT",
     "A partner has requested the local tracker to tell the pages count within the"
     " specific snapshot"},
    {COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT,
     "COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT",
     "A partner has requested to delete a synchronous snapshot"},
    {COMMAND_HA_GET_ASYNC_TASK_STATUS,
     "COMMAND_HA_GET_ASYNC_TASK_STATUS",
     "Get async task status"},
    {COMMAND_HA_GET_BOOL_FLAG_VALUE,
     "COMMAND_HA_GET_BOOL_FLAG_VALUE",
     "Get BOOL flag value"},
    {COMMAND_HA_TRACKER_MOUNT,
     "COMMAND_HA_TRACKER_MOUNT",
     "A partner has requested an asynchronous replica to move to the specified point of time"},
    {COMMAND_HA_PARTNER_NOTIFICATION,
     "COMMAND_HA_PARTNER_NOTIFICATION",
     "Notification from partner"},
    {COMMAND_HA_GET_VSS_INFO,
     "COMMAND_HA_GET_VSS_INFO",
     "Get VSS information"},
    {COMMAND_HA_POPULATE_TOKEN_INIT,
     "COMMAND_HA_POPULATE_TOKEN_INIT",
     "A partner has requested to populate token (initialization phase)"},
    {COMMAND_HA_POPULATE_TOKEN_EXEC,
     "COMMAND_HA_POPULATE_TOKEN_EXEC",
     "A partner has requested to populate token (execution phase)"},
    {COMMAND_HA_RECEIVE_ROD_TOKEN_INFO,
     "COMMAND_HA_RECEIVE_ROD_TOKEN_INFO",
     "A partner has requested ROD token information"},
    {COMMAND_HA_COPY_ABORT_OPERATION,
     "COMMAND_HA_COPY_ABORT_OPERATION",
     "Command to abort copy operation receive rod token information populate token"},
    {COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP,
     "COMMAND_HA_GET_NODE_MAJORITY_OWNERSHIP",
     "Command to get node majority ownership "},
    {COMMAND_HA_SET_FAILOVER_CONF_TYPE,
     "COMMAND_HA_SET_FAILOVER_CONF_TYPE",
     "Command to set failover configuration type"},
    {COMMAND_HA_PREPARE_BEFORE_SNAPSHOT,
     "COMMAND_HA_PREPARE_BEFORE_SNAPSHOT",
     "Command to prepare before snapshot"},
    {COMMAND_HA_FORWARD_CLIENT_SCSI,
     "COMMAND_HA_FORWARD_CLIENT_SCSI",
     "Command to forward client scsi"},
    {COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST,
     "COMMAND_HA_PARTNER_NET_CONTROLINTERFACES_REQUEST",
     "A partner has requested the list of network control interfaces"},
    {COMMAND_HA_CALC_MD5_HASH,
     "COMMAND_HA_CALC_MD5_HASH",
     "Command to calculate MD5 hash for data range"},
    {COMMAND_HA_CHANGE_SNAPSHOT_METADATA,
     "COMMAND_HA_CHANGE_SNAPSHOT_METADATA",
     "Command to change snapshot metadata"},
    {COMMAND_HA_SYNCHRONIZATION_TRAFFIC_SHARE_CHANGED_NOTIFY,
     "COMMAND_HA_SYNCHRONIZATION_TRAFFIC_SHARE_CHANGED_NOTIFY",
     "A partner has requested us to change the synchronization traffic share"},
    {COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY,
     "COMMAND_HA_TARGET_PORT_GROUP_STATE_CHANGED_NOTIFY",
     "Command to notify partner about target port group access state has been changed"},
    {COMMAND_HA_PARTNER_CHAP_SETTINGS,
     "COMMAND_HA_PARTNER_CHAP_SETTINGS",
     "A partner hands over the CHAP settings of its partners' targets"},
};

// Walks the table from the top and returns a pointer into it, valid for the life of the program. A
// null result is the ordinary answer for a code without a row, so callers test it before they read
// a text.
const CommandRow* FindRow(uint8_t code) {
  for (const CommandRow& row : kCommands) {
    // The first match wins: a second row with the same code would never be reached.
    if (row.code == code) return &row;
  }
  return nullptr;
}

// The default texts of one thread.
thread_local char unknown_name[32];
// Kept apart from the name's buffer because the dispatch still holds the name when it asks for the
// description and prints both in one log line; with one shared buffer the second text would
// overwrite the first. The longest text, "Command 0xFF is not supported", takes 30 bytes with its
// terminator.
thread_local char unknown_description[40];

}  // namespace

bool IsPartnerCommandCode(uint8_t code) {
  // The replication statistics have no row because the dispatch answers them itself from the
  // change tracker and does not go through RunPartnerReceiver. They have to be let through by name
  // here, and in the log they carry the fallback texts although the command is accepted.
  return code == COMMAND_HA_GET_REPLICATION_STATS || FindRow(code) != nullptr;
}

// The result has one of two lifetimes: a row's name stays for good, while the fallback changes
// with this thread's next lookup of an unknown code. The dispatch keeps the pointer until its
// final switch, so a caller that needs the text for longer, or on another thread, should copy it.
const char* GetPartnerCommandName(uint8_t code) {
  if (const CommandRow* row = FindRow(code)) return row->name;
  // The code is at most 0xFF, so the text needs no more than 21 of the 32 bytes. The digits are
  // not padded: code 5 would read "0x5".
  std::snprintf(unknown_name, sizeof unknown_name, "unknown request 0x%X", code);
  return unknown_name;
}

// Works as GetPartnerCommandName does but writes to its own buffer, so the results of both may be
// used side by side.
const char* GetPartnerCommandDescription(uint8_t code) {
  if (const CommandRow* row = FindRow(code)) return row->description;
  std::snprintf(unknown_description, sizeof unknown_description, "Command 0x%X is not supported",
                code);
  return unknown_description;
}

// Compares the text with each name in turn. `type` is written without a null check, and only on a
// match, so the caller must look at the result before it reads the value.
uint32_t ParseAuthType(const std::string& text, uint32_t* type) {
  // The position in this list is the value handed back, so "chap" matches at index 1 and gives 1.
  // Reordering the names would change the meaning of the numbers for every caller.
  static const char* const kNames[] = {"None", "CHAP", "MutualChap"};
  // The bound is the length of kNames written out; a name added to the list is not tried until
  // this number grows with it.
  for (uint32_t i = 0; i < 3; ++i) {
    // The size keeps out a text with a NUL inside that strcasecmp would stop at.
    if (text.size() == std::strlen(kNames[i]) && strcasecmp(text.c_str(), kNames[i]) == 0) {
      *type = i;
      return 0;
    }
  }
  // An empty text ends here too, as does "CHAP " with a trailing blank: its 5 characters differ
  // from the name's 4, and nothing is trimmed.
  return 87;
}

// Channels keep the order of the vector. With address "a", port 3260, valid 1 and address "b",
// port 3261, valid 0 the result is "a$3260$1;b$3261$0". Nothing is escaped, so the text can be
// split again only if no address holds "$" or ";".
std::string FormatChannelList(const std::vector<ChannelText>& channels) {
  // The word has no "$" in it, so a reader can tell it from a real entry.
  if (channels.empty()) return "Empty";
  std::string text;
  for (const ChannelText& channel : channels) {
    // The separator goes in front of every channel but the first. Testing the text is enough,
    // because even a channel with an empty address has already added its "$" signs.
    if (!text.empty()) text += ";";
    text += channel.address + "$" + std::to_string(channel.port) + "$" +
            std::to_string(channel.valid);
  }
  return text;
}

// The UUID makes two calls differ even if they read the same clock value. Keeping 64 bits of the
// digest makes a repeat very unlikely but not impossible. The size of `buffer` cannot be checked
// here, so the caller must provide all 17 bytes.
int GenerateUniqueId(char* buffer) {
  // Starts at zero because the result of the clock call is not tested: if it failed, the counter
  // would be 0 and the UUID alone would vary the text.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &now);
  // The seconds are widened before the multiplication so that the product is formed in 64 bits. As
  // an example, 5 s and 7 ns give 5000000007.
  const long long counter = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  // Both texts are fed in turn, as one stream.
  const std::string text = std::to_string(counter) + os::Uuid::NewRandom().ToString();
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, text.data(), text.size());
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &context);
  // The size of 3 leaves room for two digits and the terminator, which the next round overwrites;
  // with 2 the second digit would be lost. The padding keeps the length fixed, as a byte of 0x0A
  // becomes "0A". The last round fills positions 14 and 15.
  for (int i = 0; i < 8; ++i) std::snprintf(buffer + 2 * i, 3, "%02X", digest[i]);
  buffer[16] = '\0';
  // There is no failure path. Note that 1 stands for success here, whereas ParseAuthType reports
  // success as 0.
  return 1;
}

// A null partner equals no status, so false does not prove that a partner exists with some other
// status. No lock is taken here: the caller must keep the partner object alive during the call.
bool IsPartnerSyncStatusEqual(const CHAPartnerNode* partner, uint32_t status) {
  return partner != nullptr && partner->GetSyncStatus() == status;
}

}  // namespace duplane
