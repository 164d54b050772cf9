/*
 * Keeps one logical unit's reservation state in step with its session records as sessions arrive,
 * end, are reset or are removed. The reservation flags, holder names, key list and session list
 * are shared state under m_lock. Cleanup asks isReservationHolder whether the ending session holds
 * the unit, and that method applies standard or persistent rules by m_isPersistent. RemoveSessions
 * and resetLun gather records under the lock and let go of it before calling on them, while the
 * small helpers at the end expect their caller to hold it.
 */
#include "mirror_plugin/reservations/res_lun_reservation.h"

#include <cinttypes>
#include <vector>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

ResLunReservation::ResLunReservation(const char* target_name) : ResLunSessionEngine(target_name) {}

ResLunReservation::~ResLunReservation() {
  // Unregistering runs before the guard below, because the last argument makes unregisterKey take
  // the lock itself.
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    auto* record = static_cast<ResLunSession*>(item);
    if (record->m_registered) unregisterKey(record, true, true);
  }
  // The loop ends only because RetireSession takes the front record out of m_sessions.
  SrwExclusiveGuard guard(&m_lock);
  while (!m_sessions.empty()) RetireSession(static_cast<ResLunSession*>(m_sessions.begin()));
  m_regKeys.clear();
}

ResLunSessionHold ResLunReservation::registerSession(const char* target_name, uint32_t session_id,
                                                     const char* initiator_name_isid,
                                                     bool internal) {
  ResLunSessionHold record =
      ResLunSessionEngine::registerSession(target_name, session_id, initiator_name_isid, internal);
  // The empty hold is ruled out first, since the attention is set on the record it refers to.
  if (record && !internal && SameName(m_targetName, target_name)) {
    record->setUnitAttention(unit_attention::kAscPowerOnOrReset,
                             unit_attention::kAscqPowerOnOccurred);
  }
  return record;
}

bool ResLunReservation::cleanupSession(ResLunSession* hSession) {
  LV_ASSERT(hSession);
  if (hSession == nullptr) return false;
  SrwExclusiveGuard guard(&m_lock);
  // Becomes true for a holder of either kind, though only a standard reservation ends here.
  bool held = false;
  if (m_isReserved && isReservationHolder(hSession)) {
    held = true;
    if (!m_isPersistent) {
      LogDetail("* Clean up standard reservation for session %s %x.",
                hSession->m_initiatorNameIsid.c_str(), hSession->m_sessionId);
      m_isReserved = false;
    } else {
      LogDetail("* Cleanup: Persistent reservation by session %s %x key %016" PRIX64 " is active.",
                hSession->m_initiatorNameIsid.c_str(), hSession->m_sessionId, hSession->m_resKey);
    }
  }
  // Id 0 marks a record without a live session, which resetLun leaves out of its aborts. It is
  // cleared after the log lines above, which still print the old id.
  hSession->m_sessionId = 0;
  // A gone session without a registration leaves nothing to keep: its record would stay for
  // ever, every login from a new initiator port adding one, until the state a returning partner
  // must take whole no longer fits its buffer and the partner cannot come back.
  if (!hSession->m_registered && !hSession->m_retired) RetireSession(hSession);
  return held;
}

bool ResLunReservation::cleanupSession(const char* target_name, uint32_t session_id) {
  // The hold keeps the record alive through the cleanup below, even when that retires it. The
  // result here tells whether a record was found, not whether it held the reservation.
  ResLunSessionHold record = findSession(target_name, session_id);
  if (!record) {
    LogDetail("sessionId 0x%x for target '%s' is not found.", session_id, target_name);
    return false;
  }
  cleanupSession(record.get());
  return true;
}

bool ResLunReservation::cleanupTargetSessions(const char* target_name) {
  // A null name becomes an empty one, because RemoveSessions takes null to mean every target.
  RemoveSessions(target_name != nullptr ? target_name : "");
  return true;
}

bool ResLunReservation::cleanupAllSessions() {
  RemoveSessions(nullptr);
  return true;
}

void ResLunReservation::RemoveSessions(const char* target_name) {
  IntrusiveList removed;
  {
    SrwExclusiveGuard guard(&m_lock);
    IntrusiveListItem* item = m_sessions.begin();
    while (item != m_sessions.end()) {
      auto* record = static_cast<ResLunSession*>(item);
      // Steps on before unlink, which would cut this record's way to the next one.
      item = item->next();
      if (target_name != nullptr && !SameName(record->m_sessionTargetName, target_name)) continue;
      // The private list takes over the engine list's reference.
      record->unlink();
      // Keeps cleanupSession from retiring a record that has already left the engine list; the
      // Release below gives up the reference instead.
      record->m_retired = true;
      removed.push_back(record);
    }
  }
  // Both calls take the engine lock themselves, so they run after the guard's scope. Unregistering
  // with release set ends a persistent reservation the record held, then cleanupSession ends a
  // standard one.
  while (auto* record = static_cast<ResLunSession*>(removed.pop_front())) {
    if (record->m_registered) unregisterKey(record, true, true);
    cleanupSession(record);
    record->Release();
  }
}

bool ResLunReservation::resetLun(const char* target_name, uint32_t session_id,
                                 ssc::LUMIVANE_SCSI_COMMAND* command) {
  // The aborts run without the lock, on records held meanwhile.
  struct LiveSession {
    ResLunSessionHold record;
    bool resetting;  // the session that asked for the reset
  };
  std::vector<LiveSession> live;
  {
    SrwSharedGuard guard(&m_lock);
    for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
         item = item->next()) {
      auto* record = static_cast<ResLunSession*>(item);
      if (record->m_internal || !SameName(record->m_sessionTargetName, target_name)) continue;
      // With sessions 5, 7 and a record of id 0 on the target, a reset from 5 sets the attention
      // on 7 and on the id 0 record. Only 5 and 7 enter the live list, and only 5 is aborted with
      // the command; 7 gets null.
      if (record->m_sessionId != session_id) {
        record->setUnitAttention(unit_attention::kAscPowerOnOrReset,
                                 unit_attention::kAscqBusDeviceReset);
      }
      if (record->m_sessionId != 0) {
        live.push_back({ResLunSessionHold(record), record->m_sessionId == session_id});
      }
    }
  }
  for (const LiveSession& session : live) {
    abortSessionTasks(session.record.get(), session.resetting ? command : nullptr);
  }
  // The flags are read only now, under the exclusive lock, since they may have changed while the
  // aborts ran without it.
  SrwExclusiveGuard guard(&m_lock);
  if (m_isReserved && !m_isPersistent) {
    // Clearing the flag is enough to end it: the names in m_sres stay, but isReservationHolder
    // tests m_isReserved before reading them.
    m_isReserved = false;
    if (command != nullptr) {
      LogDetail("Clean up Standard reservation for LUN %u.", m_lun);
    } else {
      LogDetail("Clean up Standard reservation. Initiated by internal command");
    }
  }
  return true;
}

void ResLunReservation::resetState() {
  // Also puts the generation, the registration count and the key back to 0.
  m_pres = ResLunPersistentReservation();
  m_sres.m_initiatorNameIsid.Free();
  m_sres.m_sessionTargetName.Free();
  m_sres.m_sessionId = 0;
  m_presHolder.m_initiatorNameIsid.Free();
  m_presHolder.m_sessionTargetName.Free();
  m_regKeys.clear();
  while (!m_sessions.empty()) RetireSession(static_cast<ResLunSession*>(m_sessions.begin()));
  m_isPersistent = false;
  m_isReserved = false;
}

bool ResLunReservation::exportState_CMD_V1(uint8_t*, uint32_t*) { return false; }
bool ResLunReservation::importState_CMD_V1(uint8_t*, uint32_t) { return false; }

bool ResLunReservation::isReservationHolder(ResLunSession* record) {
  if (!m_isReserved) {
    LogDetail("LUN is not reserved.");
    return false;
  }
  if (m_isPersistent) {
    // Under types 7 and 8 being registered is enough; for the other types the initiator and target
    // names must both match the holder's.
    if (record->m_registered &&
        (ssc::IsAllRegistrantsType(m_pres.m_type) || IsPersistentHolderNexus(*record))) {
      return true;
    }
    LogDetail("S[%x] LUN %u is PR reserved with key %016" PRIX64, record->m_sessionId, m_lun,
              m_pres.m_resKey);
    return false;
  }
  // The target name is not compared, so the same initiator port counts as holder through another
  // target.
  if (SameName(m_sres.m_initiatorNameIsid, record->m_initiatorNameIsid.c_str())) return true;
  LogDetail("S[%x] LUN %u is SR reserved by %s", record->m_sessionId, m_lun,
            m_sres.m_initiatorNameIsid.c_str());
  return false;
}

ResLunReservationState ResLunReservation::state() {
  SrwSharedGuard guard(&m_lock);
  ResLunReservationState copy;
  copy.m_isReserved = m_isReserved;
  copy.m_isPersistent = m_isPersistent;
  copy.m_pres = m_pres;
  // Counts entries in the key list, apart from m_pres.m_numRegs, which counts nexuses.
  for (IntrusiveListItem* item = m_regKeys.begin(); item != m_regKeys.end(); item = item->next()) {
    ++copy.m_regKeyCount;
  }
  return copy;
}

void ResLunReservation::SetRelativeTargetPort(const char* target_name, uint16_t port) {
  SrwExclusiveGuard guard(&m_lock);
  // A null name maps to the empty key, since std::string cannot be built from null;
  // ForgetRelativeTargetPort maps it the same way to reach the same entry.
  relative_ports_[target_name != nullptr ? target_name : ""] = port;
}

void ResLunReservation::ForgetRelativeTargetPort(const char* target_name) {
  SrwExclusiveGuard guard(&m_lock);
  relative_ports_.erase(target_name != nullptr ? target_name : "");
}

void ResLunReservation::NotifyLocalSessions(uint8_t asc, uint8_t ascq, const ResLunSession* except,
                                            bool registered_only, const char* note) {
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    auto* record = static_cast<ResLunSession*>(item);
    if (record == except || !IsLocalSession(*record)) continue;
    if (registered_only && !record->m_registered) continue;
    // The note is used as a format string, so it must take an unsigned number and then a string.
    LogDetail(note, record->m_sessionId, record->m_initiatorNameIsid.c_str());
    record->setUnitAttention(asc, ascq);
  }
}

ResLunRegKey* ResLunReservation::FindRegKey(uint64_t key) {
  for (IntrusiveListItem* item = m_regKeys.begin(); item != m_regKeys.end(); item = item->next()) {
    auto* found = static_cast<ResLunRegKey*>(item);
    // The pointer leads into m_regKeys itself, so it is good only while the caller keeps the lock
    // and the entry stays listed.
    if (found->m_key == key) return found;
  }
  return nullptr;
}

void ResLunReservation::TakePersistentReservation(ResLunSession* record,
                                                  const ssc::LUMIVANE_SCSI_COMMAND* command) {
  // Copies the key as it stands, so the record must already carry its registered key.
  m_pres.m_resKey = record->m_resKey;
  m_presHolder.m_initiatorNameIsid.Assign(record->m_initiatorNameIsid.c_str());
  m_presHolder.m_sessionTargetName.Assign(record->m_sessionTargetName.c_str());
  m_isPersistent = true;
  m_isReserved = true;
  // One byte carries both codes: 0x15 gives type 5 here and scope 1 below.
  m_pres.m_type = command->m_Cdb[2] & 0x0F;
  m_pres.m_scope = command->m_Cdb[2] >> 4;
}

void ResLunReservation::ReleasePersistentReservation() {
  // m_isPersistent, the type and the key keep their old values, so readers must test m_isReserved
  // first. Registrations and the generation are untouched.
  m_isReserved = false;
  m_presHolder.m_initiatorNameIsid.Free();
  m_presHolder.m_sessionTargetName.Free();
}

bool ResLunReservation::IsPersistentHolderNexus(const ResLunSession& record) const {
  // Compares names and not the session id, so a nexus that logs in again under a new id is still
  // the holder.
  return !ssc::IsAllRegistrantsType(m_pres.m_type) &&
         SameName(m_presHolder.m_initiatorNameIsid, record.m_initiatorNameIsid.c_str()) &&
         SameName(m_presHolder.m_sessionTargetName, record.m_sessionTargetName.c_str());
}

}  // namespace duplane
