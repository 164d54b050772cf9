/*
 * Binds sessions to records in one list and answers the unit-attention gate from the queue of the
 * record found. Lookups walk the list under the shared lock and return a hold, so the gate works
 * on the record after the engine lock is dropped; registration and retirement change the list
 * under the exclusive lock. In the gate, the operation code first decides whether the command
 * passes, and otherwise the oldest entry is popped and becomes the command's sense data. Clean-up
 * and reset do nothing at this level and are left to derived classes.
 */
#include "mirror_plugin/reservations/res_lun_session_engine.h"

#include <cstring>
#include <new>

#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

constexpr uint8_t kOpInquiry = 0x12;
constexpr uint8_t kOpMaintenanceIn = 0xA3;
constexpr uint8_t kOpReportLuns = 0xA0;
constexpr uint8_t kOpShadowCopy = 0xF1;
constexpr uint8_t kSenseUnitAttention = 0x06;
// A record that cannot be allocated is tried again this often, one millisecond apart.
constexpr int kSessionAllocationTries = 1000;

}  // namespace

// strcmp makes the comparison case-sensitive, so two spellings of one name that differ in case
// count as two sessions.
bool SameName(const StringBuf& held, const char* text) {
  return std::strcmp(held.c_str(), text != nullptr ? text : "") == 0;
}

// PERSISTENT RESERVE IN (0x5E) is absent because it only reads the state and so needs no
// forwarding to the partners.
bool ChangesReservations(uint8_t operation_code) {
  switch (operation_code) {
    case 0x16:  // RESERVE(6)
    case 0x17:  // RELEASE(6)
    case 0x56:  // RESERVE(10)
    case 0x57:  // RELEASE(10)
    case 0x5F:  // PERSISTENT RESERVE OUT
      return true;
    default:
      return false;
  }
}

ResLunSessionEngine::ResLunSessionEngine(const char* target_name) : m_targetName(target_name) {}

ResLunSessionEngine::~ResLunSessionEngine() {
  SrwExclusiveGuard guard(&m_lock);
  while (!m_sessions.empty()) RetireSession(static_cast<ResLunSession*>(m_sessions.begin()));
}

// Looks for the record under the lock, allocates without it, then goes round again to look once
// more before appending. The second look is needed because another thread may have registered the
// same initiator port and target meanwhile; appending blindly would leave two records for one
// nexus, and lookups would find just the first.
ResLunSessionHold ResLunSessionEngine::registerSession(const char* target_name, uint32_t session_id,
                                                       const char* initiator_name_isid,
                                                       bool internal) {
  ResLunSession* created = nullptr;
  for (;;) {
    {
      SrwExclusiveGuard guard(&m_lock);
      if (ResLunSession* found = FindByNamesLocked(initiator_name_isid, target_name)) {
        // Set only when another thread won the race during the allocation. The spare record was
        // never linked or handed out, so a plain delete is enough; on the first round it is null.
        delete created;
        // Only the binding changes: the registration, the key and the queued unit attentions stay,
        // so an initiator that logs in again under a new session id finds its registration intact.
        found->m_sessionId = session_id;
        found->m_internal = internal;
        LogDetail("LUN %u: existing record for session 0x%x from %s %s", m_lun, session_id,
                  initiator_name_isid, target_name);
        return ResLunSessionHold(found);
      }
      if (created != nullptr) {
        LogDetail("LUN %u: registering session 0x%x from %s %s", m_lun, session_id,
                  initiator_name_isid, target_name);
        AppendSession(created);
        // The record now counts two references, one for the list and one for the returned hold,
        // taken before the lock is released.
        return ResLunSessionHold(created);
      }
    }
    // Allocated outside the lock, so that a wait for memory holds no other command back.
    for (int tries = 0; created == nullptr; ++tries) {
      // Tries 0 to 999 each attempt an allocation, so the empty hold comes after 1000 failures and
      // 999 sleeps.
      if (tries == kSessionAllocationTries) return {};
      if (tries != 0) os::Sleep(1);
      created =
          new (std::nothrow) ResLunSession(target_name, session_id, initiator_name_isid, internal);
      if (created == nullptr) LogAlways("Memory allocaton error!");
    }
  }
}

bool ResLunSessionEngine::processRequest(ResLunSession* hSession,
                                         ssc::LUMIVANE_SCSI_COMMAND* command) {
  // Read without the record's lock to keep the common case cheap. A unit attention queued just
  // after this test stays queued and meets a later command.
  if (!hSession->m_uaPending) return false;
  return AnswerUnitAttention(hSession, command, false);
}

bool ResLunSessionEngine::processRequest(const char* target_name, uint32_t session_id,
                                         ssc::LUMIVANE_SCSI_COMMAND* command) {
  ResLunSessionHold record = findSession(target_name, session_id);
  if (!record) {
    LogDetail("[pr] LUN %u, scsiop 0x%x: session %s 0x%x is not registered!", m_lun,
              command->m_Cdb[0], target_name, session_id);
    return false;
  }
  return processRequest(record.get(), command);
}

bool ResLunSessionEngine::cleanupSession(ResLunSession*) { return true; }
bool ResLunSessionEngine::cleanupSession(const char*, uint32_t) { return true; }
bool ResLunSessionEngine::cleanupTargetSessions(const char*) { return true; }
bool ResLunSessionEngine::cleanupAllSessions() { return true; }
bool ResLunSessionEngine::resetLun(const char*, uint32_t, ssc::LUMIVANE_SCSI_COMMAND*) {
  return true;
}

template <typename Match>
ResLunSessionHold ResLunSessionEngine::Find(Match match) {
  SrwSharedGuard guard(&m_lock);
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    auto* record = static_cast<ResLunSession*>(item);
    // The hold takes its reference while the shared lock still keeps the record in the list; taken
    // after the unlock, the record could already have been freed.
    if (match(*record)) return ResLunSessionHold(record);
  }
  return {};
}

ResLunSessionHold ResLunSessionEngine::findSession(const char* target_name, uint32_t session_id) {
  return Find([&](const ResLunSession& record) {
    return record.m_sessionId == session_id && SameName(record.m_sessionTargetName, target_name);
  });
}

ResLunSessionHold ResLunSessionEngine::findSessionByNames(const char* initiator_name_isid,
                                                          const char* target_name) {
  SrwSharedGuard guard(&m_lock);
  return ResLunSessionHold(FindByNamesLocked(initiator_name_isid, target_name));
}

ResLunSession* ResLunSessionEngine::FindByNamesLocked(const char* initiator_name_isid,
                                                      const char* target_name) {
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    auto* record = static_cast<ResLunSession*>(item);
    if (SameName(record->m_initiatorNameIsid, initiator_name_isid) &&
        SameName(record->m_sessionTargetName, target_name)) {
      return record;
    }
  }
  return nullptr;
}

bool ResLunSessionEngine::notifyAllSessions(uint8_t asc, uint8_t ascq) {
  // Shared is enough, since the list itself does not change; each queue is changed under its
  // record's own lock, taken second as the lock order demands.
  SrwSharedGuard guard(&m_lock);
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    auto* record = static_cast<ResLunSession*>(item);
    if (IsLocalSession(*record)) record->setUnitAttention(asc, ascq);
  }
  return true;
}

bool ResLunSessionEngine::queryUnitAttention(const char* target_name, uint32_t session_id,
                                             ssc::LUMIVANE_SCSI_COMMAND* command) {
  ResLunSessionHold record = findSession(target_name, session_id);
  if (!record) {
    LogDetail("[qua] LUN %u, scsiop 0x%x: Session %s 0x%x is not registered!", m_lun,
              command->m_Cdb[0], target_name, session_id);
    return false;
  }
  // The pending flag is not consulted here: with an empty queue the pop finds nothing, and the
  // command passes with false.
  return AnswerUnitAttention(record.get(), command, false);
}

bool ResLunSessionEngine::returnUnitAttention(ResLunSession* hSession,
                                              ssc::LUMIVANE_SCSI_COMMAND* command) {
  uint8_t asc = 0, ascq = 0;
  if (!hSession->popUnitAttention(&asc, &ascq)) return false;
  LogDetail("UA 0x%02x%02x returned to opcode 0x%x for session 0x%x from %s.", asc, ascq,
            command->m_Cdb[0], hSession->m_sessionId, hSession->m_initiatorNameIsid.c_str());
  SscScsi_SetSenseData(command, kSenseUnitAttention, asc, ascq);
  return true;
}

uint32_t ResLunSessionEngine::sessionCount() {
  SrwSharedGuard guard(&m_lock);
  uint32_t count = 0;
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    ++count;
  }
  return count;
}

bool ResLunSessionEngine::AnswerUnitAttention(ResLunSession* record,
                                              ssc::LUMIVANE_SCSI_COMMAND* command,
                                              bool shadow_copy_passes) {
  switch (command->m_Cdb[0]) {
    case kOpInquiry:
    case kOpMaintenanceIn:
      return false;
    case kOpReportLuns:
      // With 3Fh/0Eh and 29h/01h queued, REPORT LUNS drops the first and still runs, while 29h/01h
      // waits for the next command that does not pass the gate.
      record->clearReportedLunsChanged();
      return false;
    case kOpShadowCopy:
      if (shadow_copy_passes) return false;
      break;
    default:
      break;
  }
  return returnUnitAttention(record, command);
}

void ResLunSessionEngine::AppendSession(ResLunSession* record) { m_sessions.push_back(record); }

void ResLunSessionEngine::RetireSession(ResLunSession* record) {
  // The order matters: Release may free the record, so unlinking and marking come first. The mark
  // tells a thread that still has a hold that the record no longer stands for a session.
  record->unlink();
  record->m_retired = true;
  record->Release();
}

bool ResLunSessionEngine::IsLocalSession(const ResLunSession& record) const {
  return !record.m_internal && SameName(record.m_sessionTargetName, m_targetName.c_str());
}

}  // namespace duplane
