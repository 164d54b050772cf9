/*
 * Gates SCSI commands by the access state of the device's target port group and hands pending unit
 * attentions to initiator sessions. on_before_exec first lets the session answer with an
 * attention, then answers or refuses the command under the group lock; on_after_exec checks the
 * state again once the command has completed. impicit_change_access_state stores a new state and
 * queues an attention on each registered session, which process_ssc later returns in place of a
 * command's own result. Sessions have to be registered first to receive attentions, but a command
 * without a known session is still checked for access.
 */
#include "mirror_plugin/filters/alua_filter.h"

#include <algorithm>
#include <mutex>

#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

constexpr uint8_t kRequestSense = 0x03;
constexpr uint8_t kModeSense6 = 0x1A;
constexpr uint8_t kReportLuns = 0xA0;
constexpr uint8_t kMaintenanceIn = 0xA3;
constexpr uint8_t kVendorOperation = 0xF1;
constexpr uint8_t kReportTargetPortGroups = 0x0A;
constexpr uint8_t kAscAsymmetricAccessStateChanged = 0x2A;
constexpr uint8_t kAscqAsymmetricAccessStateChanged = 0x06;
constexpr uint8_t kAscReportedLunsDataChanged = 0x3F;
constexpr uint8_t kAscqReportedLunsDataChanged = 0x0E;

// The service action is in the low five bits of CDB byte 1, so the mask drops the upper three: a
// byte of 0x2A still gives 0x0A and matches.
bool IsReportTargetPortGroups(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return command.m_Cdb[0] == kMaintenanceIn && (command.m_Cdb[1] & 0x1F) == kReportTargetPortGroups;
}

}  // namespace

// Zero doubles as "not refused", so callers test the result for nonzero before they build sense
// data.
uint8_t AluaRefusalAscq(int32_t state) {
  switch (state) {
    case kAluaActiveOptimized:
    case kAluaActiveNonOptimized:
      return 0;
    case kAluaTransitioning:
      return 0x0A;
    default:  // standby, unavailable, offline and anything unknown
      return 0x0C;
  }
}

bool ALUA_Filter::Session::process_ssc(ssc::LUMIVANE_SCSI_COMMAND* command) {
  CountingCriticalSectionGuard hold(&lock_);
  if (pending_.empty()) return false;
  const uint8_t opcode = command->m_Cdb[0];
  // These commands leave the queue as it is, so the attention waits for the next command that may
  // report it.
  if (opcode == kOpInquiry || opcode == kMaintenanceIn || opcode == kVendorOperation) return false;
  // REPORT LUNS is not answered here and takes away only a matching LUN inventory attention; a
  // queued access state change (0x2A/0x06) survives it. clear_unit_attention enters lock_ again on
  // this thread, so the section must stay re-entrant.
  if (opcode == kReportLuns) {
    clear_unit_attention();
    return false;
  }
  // Copied out before pop_back destroys the element. One command consumes one attention, so a
  // session with three queued needs three commands to drain them.
  const UnitAttention attention = pending_.back();
  pending_.pop_back();
  LogDetail("%s: UA UA 0x%02x/0x%02x (0x%02x) returned to opcode 0x%x for session 0x%x.",
            "ALUA_Filter::Session::process_ssc", attention.asc, attention.ascq,
            attention.information, opcode, session_id);
  SscScsi_SetSenseData(command, ssc::kSenseUnitAttention, attention.asc, attention.ascq);
  // In fixed-format sense data INFORMATION occupies bytes 3 to 6, hence the minimum of 7 bytes;
  // bit 0x80 of byte 0 marks the field as valid.
  if (attention.information != 0 && command->m_SenseInfoBufferLength >= 7) {
    command->m_SenseInfoBuffer[0] |= 0x80;
    PutBigEndian(command->m_SenseInfoBuffer + 3, attention.information, 4);
  }
  return true;
}

// Queues without looking for an equal entry: two state changes before the next command leave two
// attentions, reported by two separate commands.
void ALUA_Filter::Session::set_unit_attantion() {
  CountingCriticalSectionGuard hold(&lock_);
  LogDetail("%s: Set UA 0x%02x/0x%02x (0x%02x) for session 0x%x.",
            "ALUA_Filter::Session::set_unit_attantion", kAscAsymmetricAccessStateChanged,
            kAscqAsymmetricAccessStateChanged, 0u, session_id);
  pending_.push_back({kAscAsymmetricAccessStateChanged, kAscqAsymmetricAccessStateChanged, 0});
}

bool ALUA_Filter::Session::clear_unit_attention() {
  static const char kName[] = "ALUA_Filter::Session::clear_unit_attention";
  CountingCriticalSectionGuard hold(&lock_);
  if (pending_.empty()) return false;
  LogDetail("%s: Clear UA 0x%02x/0x%02x (0x%02x) for session 0x%x", kName,
            kAscReportedLunsDataChanged, kAscqReportedLunsDataChanged, 0u, session_id);
  // All three fields must match, and only the earliest match is erased; the other attentions keep
  // their order.
  const auto found = std::find_if(pending_.begin(), pending_.end(), [](const UnitAttention& ua) {
    return ua.asc == kAscReportedLunsDataChanged && ua.ascq == kAscqReportedLunsDataChanged &&
           ua.information == 0;
  });
  if (found == pending_.end()) return false;
  pending_.erase(found);
  LogDetail("Cleared an existing UA 0x%02x/0x%02x (0x%02x) for session 0x%x.",
            kAscReportedLunsDataChanged, kAscqReportedLunsDataChanged, 0u, session_id);
  return true;
}

size_t ALUA_Filter::Session::PendingCount() {
  CountingCriticalSectionGuard hold(&lock_);
  return pending_.size();
}

ALUA_Filter::ALUA_Filter(SscScsiCommandExecutorEx* executor) : executor_(executor) {}

// Taking the writer side waits for readers still inside a session before the sessions are
// destroyed.
ALUA_Filter::~ALUA_Filter() {
  session_lock_.enter_writer();
  sessions_.clear();
  session_lock_.leave_writer();
}

// The pointer is good only while the session lock is held, because unregister_session destroys the
// Session it points to.
ALUA_Filter::Session* ALUA_Filter::FindSession(uint32_t session_id) const {
  for (const auto& session : sessions_) {
    if (session->session_id == session_id) return session.get();
  }
  return nullptr;
}

uint32_t ALUA_Filter::on_before_exec(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t group,
                                     bool internal) {
  static const char kName[] = "ALUA_Filter::on_before_exec";
  if (const ssc::SessionInfo* entry = ssc::FindSessionEntry(command->m_SessionInfo)) {
    // Held through process_ssc so that the session cannot be destroyed during the call. The guard
    // ends with this block, before lock_read: a state change takes the group lock first and the
    // session lock second, so holding both here in the opposite order could deadlock.
    MrswReadGuard reading(&session_lock_);
    Session* session = FindSession(entry->SessionId);
    if (session == nullptr) {
      // Still checked for access below: a session the filter never heard of is no licence.
      LogDetail("%s: session[0x%x] isn't found, we can't handle this command in the ALUA filter!",
                kName, entry->SessionId);
    } else if (session->process_ssc(command)) {
      // The attention is the whole answer, so the access state is not looked at for this command.
      return 1;
    }
  } else {
    LogDetail("%s: session info isn't set, we don't pass request through \"sessions engine\".",
              kName);
  }
  uint32_t result = 0;
  lock_read();
  // With no entry for the group the result stays 0 and the command goes on to the device.
  const auto found = groups_.find(group);
  if (found == groups_.end()) {
    LogDetail("%s: tpg[%d] isn't found, we can't handle this command in the ALUA filter!", kName,
              static_cast<int>(group));
  } else {
    const uint8_t opcode = command->m_Cdb[0];
    // An initiator needs these to discover the device and its errors, so they go on in every
    // access state.
    if (opcode == kRequestSense || opcode == kOpInquiry || opcode == kReportLuns) {
      result = 0;
    } else if (IsReportTargetPortGroups(*command)) {
      LogDetail("%s: Received SCSIOP_REPORT_TARGET_PORT_GROUPS", kName);
      on_report_target_port_groups(command);
      result = 1;
    } else if (!internal) {
      // Internal commands never get here. For a client, standby (2) gives 0x0C and the command is
      // answered with NOT READY, while active/non-optimized (1) gives 0 and it goes on.
      if (const uint8_t ascq = AluaRefusalAscq(found->second); ascq != 0) {
        SscPort_BuildErrorSense(command, ssc::kSenseNotReady, kAscNotReady, ascq);
        result = 1;
      }
    }
  }
  unlock_read();
  return result;
}

bool ALUA_Filter::on_after_exec(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t group,
                                bool internal) {
  // Placed ahead of the CHECK CONDITION test, so the MODE SENSE handler also sees commands that
  // failed.
  if (command->m_Cdb[0] == kModeSense6) on_after_mode_sense(command);
  // A command that already failed keeps its own sense data instead of having it replaced by an
  // access refusal.
  if (command->m_ScsiStatus == ssc::kScsiCheckCondition) return false;
  if (command->m_Cdb[0] == kOpInquiry) {
    on_after_inquiry(command, group);
    return false;
  }
  if (IsReportTargetPortGroups(*command)) return false;
  bool refused = false;
  lock_read();
  const auto found = groups_.find(group);
  if (found == groups_.end()) {
    LogDetail("%s: tpg[%d] isn't found, we can't handle this command in the ALUA filter!",
              "ALUA_Filter::on_after_exec", static_cast<int>(group));
  } else if (!internal) {
    // The state is read afresh because it may have changed while the command ran: one let through
    // at state 0 whose group has since become unavailable (3) ends in NOT READY with 0x0C, even
    // though the device completed it.
    if (const uint8_t ascq = AluaRefusalAscq(found->second); ascq != 0) {
      SscPort_BuildErrorSense(command, ssc::kSenseNotReady, kAscNotReady, ascq);
      refused = true;
    }
  }
  unlock_read();
  return refused;
}

// Replaces the whole table, so groups added earlier are gone unless the new map names them. No
// unit attention is raised.
bool ALUA_Filter::initialize(std::map<uint32_t, int32_t> groups) {
  group_lock_.enter_writer();
  groups_ = std::move(groups);
  for (const auto& [group, state] : groups_) {
    LogDetail("%s: tpg[%d] state %d", "ALUA_Filter::initialize", static_cast<int>(group), state);
  }
  group_lock_.leave_writer();
  return true;
}

bool ALUA_Filter::add_target_port_group(uint32_t group, int32_t state) {
  group_lock_.enter_writer();
  // emplace leaves an existing entry alone: adding group 3 as standby when it is already held as
  // optimized returns false and keeps optimized.
  const bool added = groups_.emplace(group, state).second;
  if (!added) {
    LogDetail("%s: tpg[%d] aleady exists in the list!", "ALUA_Filter::add_target_port_group",
              static_cast<int>(group));
  }
  group_lock_.leave_writer();
  return added;
}

// Once the group is gone the command path finds no state for it and so no longer refuses its
// commands.
bool ALUA_Filter::remove_target_port_group(uint32_t group) {
  group_lock_.enter_writer();
  const bool removed = groups_.erase(group) != 0;
  if (!removed) {
    LogDetail("%s: tpg[%d] doesn't exist!", "ALUA_Filter::remove_target_port_group",
              static_cast<int>(group));
  }
  group_lock_.leave_writer();
  return removed;
}

bool ALUA_Filter::impicit_change_access_state(uint32_t group, int32_t state) {
  static const char kName[] = "ALUA_Filter::impicit_change_access_state";
  if (group == 0) {
    LogAlways("%s: fucntion failed, invalid parameter has been passed, target port group (%d) "
              "can't be less than one!",
              kName, static_cast<int>(group));
    return false;
  }
  // Goes through the virtual lock, unlike the add and remove methods, so that a derived filter's
  // wider exclusion covers the change.
  lock_write();
  const auto found = groups_.find(group);
  const bool known = found != groups_.end();
  if (!known) {
    LogAlways("%s: tpg[%d] isn't found!", kName, static_cast<int>(group));
  } else if (found->second != state) {
    // Stored before the attentions go out, with the write lock still held: an initiator that
    // reacts at once with REPORT TARGET PORT GROUPS waits in lock_read and then sees the new
    // state. Setting the state a group already has returns true and raises nothing.
    found->second = state;
    set_unit_attention_all_sessions();
  }
  unlock_write();
  return known;
}

int32_t ALUA_Filter::get_target_port_group_state(uint32_t group) {
  lock_read();
  const auto found = groups_.find(group);
  // Copied while the lock is held, since the iterator may not be used after unlock_read.
  const int32_t state = found == groups_.end() ? kAluaUnavailable : found->second;
  if (found == groups_.end()) {
    LogDetail("%s: tpg[%d] isn't found!", "ALUA_Filter::get_target_port_group_state",
              static_cast<int>(group));
  }
  unlock_read();
  return state;
}

// Runs inside the group write lock. The reader side of the session lock is enough, because the
// list itself is not changed and each session guards its own queue.
void ALUA_Filter::set_unit_attention_all_sessions() {
  MrswReadGuard reading(&session_lock_);
  for (const auto& session : sessions_) session->set_unit_attantion();
}

void ALUA_Filter::register_session(uint32_t session_id) {
  static const char kName[] = "ALUA_Filter::register_session";
  session_lock_.enter_writer();
  // Lookup and insertion share one writer hold, so two threads cannot both add the same id. A
  // repeated registration keeps the existing session with its pending attentions; a new one starts
  // with none.
  if (FindSession(session_id) != nullptr) {
    LogDetail("%s: existing record for session 0x%x", kName, session_id);
  } else {
    LogDetail("%s: registering session 0x%x", kName, session_id);
    sessions_.push_back(std::make_unique<Session>(session_id));
  }
  session_lock_.leave_writer();
}

void ALUA_Filter::unregister_session(uint32_t session_id) {
  session_lock_.enter_writer();
  const auto found = std::find_if(sessions_.begin(), sessions_.end(), [&](const auto& session) {
    return session->session_id == session_id;
  });
  if (found == sessions_.end()) {
    LogDetail("%s: session: sess_id 0x%x was not found!", "ALUA_Filter::unregister_session",
              session_id);
  } else {
    // Destroys the session together with its undelivered attentions. The writer side ensures that
    // no command is inside process_ssc for it.
    sessions_.erase(found);
  }
  session_lock_.leave_writer();
}

size_t ALUA_Filter::PendingUnitAttentions(uint32_t session_id) {
  MrswReadGuard reading(&session_lock_);
  Session* session = FindSession(session_id);
  return session != nullptr ? session->PendingCount() : 0;
}

}  // namespace duplane
