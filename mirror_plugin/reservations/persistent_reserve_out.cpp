// PERSISTENT RESERVE OUT: REGISTER, RESERVE, RELEASE, CLEAR, PREEMPT, PREEMPT AND ABORT and
// REGISTER AND IGNORE EXISTING KEY, over the SPC-3 parameter list of 24 bytes.
#include <cinttypes>

#include "mirror_plugin/reservations/command_answers.h"
#include "mirror_plugin/reservations/res_lun_reservation.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

// The parameter list.
constexpr uint32_t kParameterListLength = 24;
constexpr uint32_t kReservationKeyOffset = 0, kServiceActionKeyOffset = 8, kFlagsOffset = 20;
constexpr uint8_t kSpecIPt = 0x08, kAptpl = 0x01;

enum OutAction : uint8_t {
  kRegister = 0,
  kReserve = 1,
  kRelease = 2,
  kClear = 3,
  kPreempt = 4,
  kPreemptAndAbort = 5,
  kRegisterAndIgnoreExistingKey = 6,
};

bool IsPersistentType(uint32_t type) { return type == 1 || type == 3 || type == 5 || type == 6; }

// Whether a PREEMPT would take the reservation (a key of 0 under the all-registrants types, the
// holder's key under the others) with a type no reservation has: it is refused before anything
// changes, as RESERVE refuses it.
bool PreemptTakesUnknownType(const ResLunPersistentReservation& held, uint64_t service_action_key, uint32_t type) {
  const bool all_registrants = held.m_type == 1 || held.m_type == 3;
  const bool takes = all_registrants ? service_action_key == 0 : service_action_key == held.m_resKey;
  if (!takes || IsPersistentType(type)) return false;
  LogInfo("Unknown reservation type (%x)!", type);
  return true;
}

bool Conflict(ssc::LUMIVANE_SCSI_COMMAND* command) {
  LogInfo("RESERVE_OUT: Reservation conflict.");
  AnswerReservationConflict(command);
  return true;
}

bool Refuse(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t asc, uint8_t ascq = 0) {
  AnswerIllegalRequest(command, asc, ascq);
  return false;
}

}  // namespace

bool ResLunReservation::persistentReservationOut(ResLunSession* record,
                                                 ssc::LUMIVANE_SCSI_COMMAND* command) {
  uint32_t room = 0;
  const uint8_t* parameters = CommandData(*command, &room);
  LogDetailDump(parameters, room < kParameterListLength ? room : kParameterListLength,
                "RESERVE_OUT params:");
  if (m_isReserved && !m_isPersistent) {
    LogInfo("* Persistent reservation command when standard reservation is active!");
    return Conflict(command);
  }
  const uint32_t list_length = uint32_t(BigEndian(command->m_Cdb + 7, 2));
  if (list_length != kParameterListLength || list_length != command->m_DataTransferLength ||
      room < kParameterListLength) {
    LogInfo("* RESERVE_OUT: Parameter list length %u is invalid (buffer len %u).", list_length,
            command->m_DataTransferLength);
    return Refuse(command, reservation_sense::kAscParameterListLength);
  }
  const uint8_t action = CommandServiceAction(*command);
  if (parameters[kFlagsOffset] & kSpecIPt) {
    LogInfo("* RESERVE_OUT (0x%x): Parameter SPEC_I_PT is not supported!", action);
    return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
  }
  const uint64_t reservation_key = BigEndian(parameters + kReservationKeyOffset, 8);
  const uint64_t service_action_key = BigEndian(parameters + kServiceActionKeyOffset, 8);
  if (action != kRegisterAndIgnoreExistingKey) {
    if (record->m_registered) {
      if (record->m_resKey != reservation_key) {
        LogInfo("RESERVE_OUT (0x%x) initiator %s uses a mismatching regKey! (m_resKey: %016" PRIX64
                " != ReservationKey: %016" PRIX64 ")",
                action, record->m_initiatorNameIsid.c_str(), record->m_resKey, reservation_key);
        return Conflict(command);
      }
      LogDetail("RESERVE_OUT (0x%x) lunSess->m_resKey: %016" PRIX64 ", ReservationKey: %016" PRIX64
                ", m_pres.m_resKey: %016" PRIX64,
                action, record->m_resKey, reservation_key, m_pres.m_resKey);
    } else if (action != kRegister) {
      LogInfo("RESERVE_OUT: unregistered initiator %s attempts to do action 0x%x!",
              record->m_initiatorNameIsid.c_str(), action);
      return Conflict(command);
    } else if (reservation_key != 0) {
      LogInfo("RESERVE_OUT REGISTER initiator %s uses non-zero regKey %016" PRIX64 "!",
              record->m_initiatorNameIsid.c_str(), reservation_key);
      return Conflict(command);
    }
  }
  if (action > kRegisterAndIgnoreExistingKey) {
    LogInfo("* RESERVE_OUT: Invalid ServiceAction 0x%x!", action);
    return Refuse(command, reservation_sense::kAscInvalidFieldInCdb);
  }
  const uint32_t type = command->m_Cdb[2] & 0x0F;
  const uint32_t scope = command->m_Cdb[2] >> 4;
  switch (action) {
    case kRegister:
    case kRegisterAndIgnoreExistingKey: {
      const bool aptpl = (parameters[kFlagsOffset] & kAptpl) != 0;
      LogDetail("RESERVE_OUT: REGISTER%s (p = %u)",
                action == kRegisterAndIgnoreExistingKey ? "_IGNORE_EXISTING" : "", aptpl ? 1u : 0u);
      if (aptpl) {
        LogInfo("* RESERVE_OUT: ActivatePersistThroughPowerLoss is not supported.");
        return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
      }
      if (!registerKey(record, service_action_key,
                       action == kRegister ? &reservation_key : nullptr)) {
        LogAlways("* RESERVE_OUT: REGISTER failed!");
        return Refuse(command, reservation_sense::kAscInsufficientResources,
                      reservation_sense::kAscqInsufficientRegistrationResources);
      }
      AnswerGood(command);
      return true;
    }
    case kReserve:
      if (!m_isReserved) {
        if (!IsPersistentType(type)) {
          LogInfo("Unknown reservation type (%x)!", type);
          return Refuse(command, reservation_sense::kAscInvalidFieldInCdb);
        }
        LogDetail("PR-RESERVE OK. Type %u, key %016" PRIX64 " by %s.", type, record->m_resKey,
                  record->m_initiatorNameIsid.c_str());
        TakePersistentReservation(record, command);
        AnswerGood(command);
        return true;
      }
      if (!isReservationHolder(record)) {
        LogInfo("* PR-RESERVE Conflict. Reservation key %016" PRIX64 ". Failed key %016" PRIX64
                " from %s.",
                m_pres.m_resKey, record->m_resKey, record->m_initiatorNameIsid.c_str());
        return Conflict(command);
      }
      if (type != m_pres.m_type || scope != m_pres.m_scope) {
        LogInfo("* PR-RESERVE conflict. Attempt to modify own reservation parameters!");
        return Conflict(command);
      }
      LogDetail("PR-RESERVE: the same parameters used by the initiator.");
      AnswerGood(command);
      return true;
    case kRelease:
      if (!m_isReserved || !isReservationHolder(record)) {
        LogDetail("PR-RELEASE no owned reservation.");
        AnswerGood(command);
        return true;
      }
      if (type != m_pres.m_type || scope != m_pres.m_scope) {
        LogInfo("PR-RELEASE. Attempt to modify own reservation parameters!");
        return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList,
                      reservation_sense::kAscqInvalidReleaseOfReservation);
      }
      m_isReserved = false;
      if (IsPersistentType(m_pres.m_type)) {
        NotifyLocalSessions(unit_attention::kAscParametersChanged,
                            unit_attention::kAscqReservationsReleased, record, false,
                            "PR_RELEASE: session 0x%x is Notified (UA - Reservations released)");
      }
      LogDetail("PR-RELEASE OK. key %016" PRIX64 " by %s.", record->m_resKey,
                record->m_initiatorNameIsid.c_str());
      AnswerGood(command);
      return true;
    case kClear:
      LogDetail("* PR_CLEAR: from %s", record->m_initiatorNameIsid.c_str());
      m_isReserved = false;
      unregisterKeys(true, record, nullptr, false);
      AnswerGood(command);
      return true;
    case kPreempt:
      return persistentReservationPreempt(record, command);
    default:  // kPreemptAndAbort
      break;
  }
  if (m_isReserved && PreemptTakesUnknownType(m_pres, service_action_key, type)) {
    return Refuse(command, reservation_sense::kAscInvalidFieldInCdb);
  }
  LogDetail("* RESERVE_OUT: PREEMPT_ABORT");
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    auto* session = static_cast<ResLunSession*>(item);
    if (!IsLocalSession(*session)) {
      LogDetail("PREEMPT_ABORT: skip aborting tasks for internal or partner session %p.",
                static_cast<void*>(session));
      continue;
    }
    if (service_action_key != 0 && session->m_resKey != service_action_key) {
      LogDetail("PREEMPT_ABORT: skip aborting tasks for %s regKey %016" PRIX64,
                session->m_initiatorNameIsid.c_str(), session->m_resKey);
      continue;
    }
    if (service_action_key == 0 && m_pres.m_type != 1 && m_pres.m_type != 3) {
      LogDetail(
          "PREEMPT_ABORT: ServiceActionReservationKey == 0 and Reservation type != All "
          "registrants (%x).",
          m_pres.m_type);
      continue;
    }
    LogDetail("PREEMPT_ABORT: %s LUN %u - aborting tasks for %s regKey %016" PRIX64,
              m_targetName.c_str(), m_lun, session->m_initiatorNameIsid.c_str(), session->m_resKey);
    abortSessionTasks(session, session == record ? command : nullptr);
  }
  return persistentReservationPreempt(record, command);
}

bool ResLunReservation::persistentReservationPreempt(ResLunSession* record,
                                                     ssc::LUMIVANE_SCSI_COMMAND* command) {
  uint32_t room = 0;
  const uint8_t* parameters = CommandData(*command, &room);
  if (room < kParameterListLength) {
    LogInfo("* RESERVE_OUT: Parameter list length %u is invalid (buffer len %u).", room,
            command->m_DataTransferLength);
    return Refuse(command, reservation_sense::kAscParameterListLength);
  }
  const uint64_t sark = BigEndian(parameters + kServiceActionKeyOffset, 8);
  const char* issuer = record->m_initiatorNameIsid.c_str();
  if (!m_isReserved) {
    if (unregisterKeys(false, record, &sark, true)) {
      LogDetail("PREEMPT removed registrations for key %016" PRIX64 " (called from '%s')", sark,
                issuer);
      AnswerGood(command);
    } else {
      LogInfo("PREEMPT: no registrations removed for key %016" PRIX64 " (called from '%s')", sark,
              issuer);
      Conflict(command);
    }
    return true;
  }
  const uint32_t type = command->m_Cdb[2] & 0x0F;
  if (PreemptTakesUnknownType(m_pres, sark, type)) {
    return Refuse(command, reservation_sense::kAscInvalidFieldInCdb);
  }
  if (m_pres.m_type == 1 || m_pres.m_type == 3) {
    LogDetail("PREEMPT: Existing reservation type: All registrants (%x).", m_pres.m_type);
    if (sark != 0) {
      const bool removed = unregisterKeys(false, record, &sark, true);
      LogDetail(removed ? "Some registrations preempted for key %016" PRIX64 "."
                        : "No registrations preempted for key %016" PRIX64 ".",
                sark);
    } else {
      if (!unregisterKeys(true, record, nullptr, true)) LogDetail("No registrations preempted.");
      LogDetail("PREEMPT. New reservation type %u, key %016" PRIX64 " by %s.", type,
                record->m_resKey, issuer);
      TakePersistentReservation(record, command);
    }
    AnswerGood(command);
    return true;
  }
  LogDetail("PREEMPT: Existing reservation type: %x, key %016" PRIX64 ".", m_pres.m_type,
            m_pres.m_resKey);
  if (sark == m_pres.m_resKey) {
    LogDetail("Lun %u: PREEMPT remove reservation for key %016" PRIX64 " by %s", m_lun, sark,
              issuer);
    if (!unregisterKeys(false, record, &sark, true)) {
      LogDetail("Lun %u: No registrations preempted for key %016" PRIX64 ".", m_lun, sark);
      ++m_pres.m_generation;
    }
    LogDetail("PREEMPT: New reservation type %u, key %016" PRIX64 " by %s", type,
              record->m_resKey, issuer);
    TakePersistentReservation(record, command);
    AnswerGood(command);
    return true;
  }
  if (sark != 0) {
    if (!unregisterKeys(false, record, &sark, true)) {
      LogDetail("No registrations preempted for key %016" PRIX64 ".", sark);
    }
    AnswerGood(command);
    return true;
  }
  LogInfo("Lun %u: PREEMPT with empty ServiceActionReservationKey from %s!", m_lun, issuer);
  return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
}

}  // namespace duplane
