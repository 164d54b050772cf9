// PERSISTENT RESERVE OUT: REGISTER, RESERVE, RELEASE, CLEAR, PREEMPT, PREEMPT AND ABORT and
// REGISTER AND IGNORE EXISTING KEY over the parameter list of 24 bytes, and REGISTER AND MOVE over
// its list with a TransportID.
#include <algorithm>
#include <cinttypes>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/reservations/command_answers.h"
#include "mirror_plugin/reservations/res_lun_reservation.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

// The parameter list: RESERVATION KEY (0-7), SERVICE ACTION RESERVATION KEY (8-15), and in
// byte 20 SPEC_I_PT (bit 3), ALL_TG_PT (bit 2) and APTPL (bit 0).
constexpr uint32_t kParameterListLength = 24;
constexpr uint32_t kReservationKeyOffset = 0, kServiceActionKeyOffset = 8, kFlagsOffset = 20;
constexpr uint8_t kSpecIPt = 0x08, kAllTargetPorts = 0x04, kAptpl = 0x01;
// The only scope a reservation has: the logical unit.
constexpr uint32_t kLogicalUnitScope = 0;

// The values are the service action codes as they stand in the CDB. kRegisterAndMove must stay the
// highest, because persistentReservationOut rejects whatever lies above it as unknown.
enum OutAction : uint8_t {
  kRegister = 0,
  kReserve = 1,
  kRelease = 2,
  kClear = 3,
  kPreempt = 4,
  kPreemptAndAbort = 5,
  kRegisterAndIgnoreExistingKey = 6,
  kRegisterAndMove = 7,
};
// REGISTER AND MOVE's list: byte 17 UNREG (bit 1) and APTPL (bit 0), 18-19 the RELATIVE TARGET
// PORT IDENTIFIER, 20-23 the TransportID's length, the TransportID from 24.
constexpr uint32_t kMoveFlagsOffset = 17, kMovePortOffset = 18, kMoveIdLengthOffset = 20;
constexpr uint8_t kMoveUnregister = 0x02;
// Bounds a REGISTER list with SPEC_I_PT as well, not just that of REGISTER AND MOVE.
constexpr uint32_t kLongestMoveList = 4096;

// Returns true, as AnswerGood paths do: a conflict is a regular end of the command. Refuse returns
// false, so callers can pass either result straight on.
bool Conflict(ssc::LUMIVANE_SCSI_COMMAND* command) {
  LogInfo("RESERVE_OUT: Reservation conflict.");
  AnswerReservationConflict(command);
  return true;
}

bool Refuse(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t asc, uint8_t ascq = 0) {
  AnswerIllegalRequest(command, asc, ascq);
  return false;
}

// Whether the type and scope of a RESERVE or PREEMPT can make a reservation; logged if not.
bool TakesTypeAndScope(uint32_t type, uint32_t scope) {
  if (!ssc::IsReservationType(type)) {
    LogInfo("Unknown reservation type (%x)!", type);
    return false;
  }
  if (scope != kLogicalUnitScope) {
    LogInfo("Unsupported reservation scope (%x)!", scope);
    return false;
  }
  return true;
}

}  // namespace

// The checks run in a fixed order: standard reservation, list length, SPEC_I_PT, the issuer's key,
// then the service action. Each later step relies on the earlier ones, above all on the length
// check for reading `parameters`. An unregistered issuer with an unknown service action therefore
// gets the conflict of the key check, not the CDB error.
bool ResLunReservation::persistentReservationOut(ResLunSession* record,
                                                 ssc::LUMIVANE_SCSI_COMMAND* command) {
  uint32_t room = 0;
  const uint8_t* parameters = CommandData(*command, &room);
  // The length has not been checked yet, so the dump is held to the room there is and to 24 bytes.
  LogDetailDump(parameters, room < kParameterListLength ? room : kParameterListLength,
                "RESERVE_OUT params:");
  if (m_isReserved && !m_isPersistent) {
    LogInfo("* Persistent reservation command when standard reservation is active!");
    return Conflict(command);
  }
  // The parameter list length is in CDB bytes 5 to 8, unlike the allocation length of PERSISTENT
  // RESERVE IN, which is in bytes 7 and 8.
  const uint32_t list_length = uint32_t(BigEndian(command->m_Cdb + 5, 4));
  // Only REGISTER AND MOVE's list and a REGISTER's with SPEC_I_PT carry more: TransportIDs.
  const bool moves = CommandServiceAction(*command) == kRegisterAndMove;
  // The room is tested before byte 20 is read; a command without a buffer has room 0 and stops
  // there.
  const bool specified = CommandServiceAction(*command) == kRegister && room >= kParameterListLength &&
                         (parameters[kFlagsOffset] & kSpecIPt) != 0;
  // A RESERVE must bring exactly 24 bytes, so 28 is refused, while REGISTER AND MOVE may bring
  // from 24 to 4096.
  const bool length_fits = moves || specified
                               ? list_length >= kParameterListLength && list_length <= kLongestMoveList
                               : list_length == kParameterListLength;
  // The CDB's length must equal the transfer length and fit the buffer. Past this point
  // `parameters` is not null and holds list_length bytes, at least 24, which the fixed offsets
  // below and in RegisterAndMove count on.
  if (!length_fits || list_length != command->m_DataTransferLength || room < list_length) {
    LogInfo("* RESERVE_OUT: Parameter list length %u is invalid (buffer len %u).", list_length,
            command->m_DataTransferLength);
    return Refuse(command, reservation_sense::kAscParameterListLength);
  }
  const uint8_t action = CommandServiceAction(*command);
  // REGISTER AND MOVE is left out because byte 20 of its list belongs to the TransportID length
  // and is no flag. REGISTER AND IGNORE EXISTING KEY is refused with the bit set, like the rest.
  if (!moves && !specified && (parameters[kFlagsOffset] & kSpecIPt)) {
    LogInfo("* RESERVE_OUT (0x%x): Parameter SPEC_I_PT goes with REGISTER alone!", action);
    return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
  }
  const uint64_t reservation_key = BigEndian(parameters + kReservationKeyOffset, 8);
  const uint64_t service_action_key = BigEndian(parameters + kServiceActionKeyOffset, 8);
  // A registered issuer must present its own key. An unregistered one may send REGISTER alone, and
  // with key 0. REGISTER AND IGNORE EXISTING KEY skips the whole comparison. So for the actions
  // from RESERVE to PREEMPT AND ABORT, and for REGISTER AND MOVE, the record is registered from
  // here on and its m_resKey equals reservation_key.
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
  // This has to come before CDB byte 2 and the 24-byte layout are used, since its list is laid out
  // differently.
  if (action == kRegisterAndMove) return RegisterAndMove(record, command, parameters, list_length);
  if (action > kRegisterAndMove) {
    LogInfo("* RESERVE_OUT: Invalid ServiceAction 0x%x!", action);
    return Refuse(command, reservation_sense::kAscInvalidFieldInCdb);
  }
  // Type is the low four bits and scope the high four: 0x05 is type 5 with scope 0. REGISTER and
  // CLEAR do not use them.
  const uint32_t type = command->m_Cdb[2] & 0x0F;
  const uint32_t scope = command->m_Cdb[2] >> 4;
  switch (action) {
    case kRegister:
    case kRegisterAndIgnoreExistingKey: {
      const bool aptpl = (parameters[kFlagsOffset] & kAptpl) != 0;
      LogDetail("RESERVE_OUT: REGISTER%s (p = %u)",
                action == kRegisterAndIgnoreExistingKey ? "_IGNORE_EXISTING" : "", aptpl ? 1u : 0u);
      // SPEC_I_PT: the ports its TransportIDs name register with the issuer, through its target
      // port (through every one with ALL_TG_PT); none may be registered there already.
      std::vector<std::pair<std::string, std::string>> named;  // initiator port, target
      if (specified) {
        // SPEC_I_PT needs an unregistered issuer and a key other than 0. The four bytes at 24 give
        // the length of the TransportIDs and must account for the rest of the list: a list of 76
        // bytes has to say 76 - 24 - 4 = 48. The size is tested first, so those four bytes exist
        // when they are read.
        if (record->m_registered || service_action_key == 0 || list_length < kParameterListLength + 4 ||
            BigEndian(parameters + kParameterListLength, 4) != list_length - kParameterListLength - 4) {
          return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
        }
        const auto ports = ssc::ReadIscsiTransportIds(std::span<const uint8_t>(parameters, list_length),
                                                      kParameterListLength + 4, list_length);
        if (!ports) return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
        // The issuer's own target must stay at index 0, because the loops below compare with
        // targets[0].
        std::vector<std::string> targets{record->m_sessionTargetName.c_str()};
        if (parameters[kFlagsOffset] & kAllTargetPorts) {
          for (const auto& [target, port] : relative_ports_) {
            if (!target.empty() && target != targets[0]) targets.push_back(target);
          }
        }
        // This pass just looks and collects. A conflict on a later port is thus found before
        // registerKey has changed anything for an earlier one.
        for (const std::string& port : *ports) {
          for (const std::string& target : targets) {
            // The issuer may name itself. It is skipped here because registerKey(record, ...)
            // below registers it.
            if (SameName(record->m_initiatorNameIsid, port.c_str()) && target == targets[0]) continue;
            const ResLunSession* present = FindByNamesLocked(port.c_str(), target.c_str());
            if (present != nullptr && present->m_registered) return Conflict(command);
            named.emplace_back(port, target);
          }
        }
      }
      // Key 0 removes the issuer's registration and also succeeds if there was none. A false
      // result means that memory ran out.
      if (!registerKey(record, service_action_key,
                       action == kRegister ? &reservation_key : nullptr)) {
        LogAlways("* RESERVE_OUT: REGISTER failed!");
        return Refuse(command, reservation_sense::kAscInsufficientResources,
                      reservation_sense::kAscqInsufficientRegistrationResources);
      }
      // If the list names a port twice, the pair comes up twice; registerKey then finds the key in
      // place and adds no second registration.
      for (const auto& [port, target] : named) {
        ResLunSession* other = FindByNamesLocked(port.c_str(), target.c_str());
        // A nexus that has no session yet gets a record of its own, so that its registration has
        // something to be marked on.
        if (other == nullptr) {
          other = new (std::nothrow) ResLunSession(target.c_str(), 0, port.c_str(), target != m_targetName.c_str());
          if (other == nullptr) {
            return Refuse(command, reservation_sense::kAscInsufficientResources,
                          reservation_sense::kAscqInsufficientRegistrationResources);
          }
          AppendSession(other);
        }
        if (!registerKey(other, service_action_key, nullptr)) {
          return Refuse(command, reservation_sense::kAscInsufficientResources,
                        reservation_sense::kAscqInsufficientRegistrationResources);
        }
      }
      // The last REGISTER's APTPL decides whether the state outlives the device.
      KeepThroughPowerLoss(aptpl);
      // ALL_TG_PT: a port that registers anew is registered through every node's target port.
      if ((parameters[kFlagsOffset] & kAllTargetPorts) != 0 && service_action_key != 0 && record->m_registered) {
        // The nexus registered above is passed over in there; the other target ports get the same
        // key.
        if (!RegisterOnEveryTargetPort(*record, service_action_key)) {
          return Refuse(command, reservation_sense::kAscInsufficientResources,
                        reservation_sense::kAscqInsufficientRegistrationResources);
        }
      }
      // Counts each REGISTER that succeeds, even one that repeats the key already held. Clients
      // compare PRgeneration to learn that registrations may have changed since they last read
      // them.
      ++m_pres.m_generation;
      AnswerGood(command);
      return true;
    }
    case kReserve:
      if (!TakesTypeAndScope(type, scope)) {
        return Refuse(command, reservation_sense::kAscInvalidFieldInCdb);
      }
      // With no reservation the issuer takes it. With one, a nexus that does not hold it gets a
      // conflict, and the holder gets GOOD if it asks for the same type and scope again. Another
      // type or scope is a conflict even for the holder, who has to release or preempt to change
      // them.
      if (!m_isReserved) {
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
      // Releasing what one does not hold is no error: the answer is GOOD and the reservation stays
      // as it is.
      if (!m_isReserved || !isReservationHolder(record)) {
        LogDetail("PR-RELEASE no owned reservation.");
        AnswerGood(command);
        return true;
      }
      // The holder must name the type and scope it reserved with. A holder of type 5 that releases
      // type 6 gets ILLEGAL REQUEST and keeps the reservation.
      if (type != m_pres.m_type || scope != m_pres.m_scope) {
        LogInfo("PR-RELEASE. Attempt to modify own reservation parameters!");
        return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList,
                      reservation_sense::kAscqInvalidReleaseOfReservation);
      }
      // m_pres.m_type is read right after this call to decide on the notification, so
      // ReleasePersistentReservation has to leave the type in place.
      ReleasePersistentReservation();
      // Those who may have been kept out by the reservation learn that they are no longer.
      if (ssc::KeepsUnregisteredOut(m_pres.m_type)) {
        NotifyLocalSessions(unit_attention::kAscParametersChanged,
                            unit_attention::kAscqReservationsReleased, record, true,
                            "PR_RELEASE: session 0x%x is Notified (UA - Reservations released)");
      }
      LogDetail("PR-RELEASE OK. key %016" PRIX64 " by %s.", record->m_resKey,
                record->m_initiatorNameIsid.c_str());
      AnswerGood(command);
      return true;
    case kClear:
      LogDetail("* PR_CLEAR: from %s", record->m_initiatorNameIsid.c_str());
      // unregisterKeys touches registrations and not the reservation, so CLEAR ends the
      // reservation itself. The false passed next as keep_issuer makes the issuer lose its
      // registration along with the others.
      ReleasePersistentReservation();
      unregisterKeys(true, record, nullptr, false);
      ++m_pres.m_generation;
      AnswerGood(command);
      return true;
    case kPreempt:
      return persistentReservationPreempt(record, command);
    default:  // kPreemptAndAbort
      break;
  }
  LogDetail("* RESERVE_OUT: PREEMPT_ABORT");
  // The tasks are aborted before the preemption because the sessions are picked by m_registered
  // and m_resKey. unregisterKeys would clear m_registered on the very sessions that this loop has
  // to find.
  for (IntrusiveListItem* item = m_sessions.begin(); item != m_sessions.end();
       item = item->next()) {
    auto* session = static_cast<ResLunSession*>(item);
    if (!IsLocalSession(*session)) {
      LogDetail("PREEMPT_ABORT: skip aborting tasks for internal or partner session %p.",
                static_cast<void*>(session));
      continue;
    }
    // A key other than 0 picks the sessions registered with it. Key 0 picks every registered local
    // session under an All Registrants type and none under the others; the preemption below then
    // decides how the command ends.
    if (!session->m_registered ||
        (service_action_key != 0 ? session->m_resKey != service_action_key
                                 : !ssc::IsAllRegistrantsType(m_pres.m_type))) {
      LogDetail("PREEMPT_ABORT: skip aborting tasks for %s regKey %016" PRIX64,
                session->m_initiatorNameIsid.c_str(), session->m_resKey);
      continue;
    }
    LogDetail("PREEMPT_ABORT: %s LUN %u - aborting tasks for %s regKey %016" PRIX64,
              m_targetName.c_str(), m_lun, session->m_initiatorNameIsid.c_str(), session->m_resKey);
    // The issuer's own session can be among those picked, and it is the one that is handed the
    // running command.
    preemptSessionTasks(session, session == record ? command : nullptr);
  }
  return persistentReservationPreempt(record, command);
}

// Called for PREEMPT directly and for PREEMPT AND ABORT after its aborts. It either removes
// registrations alone or removes them and takes the reservation, and takes_reservation decides
// which. A conflict or refusal comes before any registration has been removed.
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
  const uint32_t type = command->m_Cdb[2] & 0x0F;
  const uint32_t scope = command->m_Cdb[2] >> 4;
  // Under a reservation that the key preempts, the issuer takes it with the CDB's type: the
  // holder's key under the single-holder types, 0 under the All Registrants ones.
  const bool takes_reservation =
      m_isReserved && (ssc::IsAllRegistrantsType(m_pres.m_type) ? sark == 0 : sark == m_pres.m_resKey);
  // Under a single-holder reservation 0 is no key one could preempt. Without a reservation a 0
  // goes on to the removal below, matches no registration and ends as a conflict.
  if (m_isReserved && !ssc::IsAllRegistrantsType(m_pres.m_type) && sark == 0) {
    LogInfo("Lun %u: PREEMPT with empty ServiceActionReservationKey from %s!", m_lun, issuer);
    return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
  }
  // Type and scope matter just when the issuer takes the reservation. A preemption of
  // registrations alone leaves CDB byte 2 unchecked.
  if (takes_reservation && !TakesTypeAndScope(type, scope)) {
    return Refuse(command, reservation_sense::kAscInvalidFieldInCdb);
  }
  // Say the holder's key is 0xA and the issuer preempts 0xB: the nexuses with 0xB lose their
  // registration and the reservation of 0xA stays. The issuer is kept, so naming its own key when
  // no other nexus shares it removes nothing and ends in a conflict.
  if (!takes_reservation) {
    // Only registrations go; a key that no nexus holds preempts nothing.
    if (!unregisterKeys(false, record, &sark, true)) {
      LogInfo("PREEMPT: no registrations removed for key %016" PRIX64 " (called from '%s')", sark,
              issuer);
      return Conflict(command);
    }
    LogDetail("PREEMPT removed registrations for key %016" PRIX64 " (called from '%s')", sark,
              issuer);
    ++m_pres.m_generation;
    AnswerGood(command);
    return true;
  }
  // Copied now because TakePersistentReservation puts the new values in m_pres, and the comparison
  // after it needs the old ones.
  const uint32_t old_type = m_pres.m_type, old_scope = m_pres.m_scope;
  LogDetail("PREEMPT: Existing reservation type: %x, key %016" PRIX64 ".", old_type,
            m_pres.m_resKey);
  // Taking over an All Registrants reservation removes the registrations of all keys except the
  // issuer's own. Otherwise those with the old holder's key go, and the issuer keeps its own even
  // if it shares that key.
  if (ssc::IsAllRegistrantsType(old_type)) {
    if (!unregisterKeys(true, record, nullptr, true)) LogDetail("No registrations preempted.");
  } else {
    // The result is not looked at: a holder that preempts its own key may remove no one and still
    // goes on to take the reservation with the new type.
    unregisterKeys(false, record, &sark, true);
  }
  LogDetail("PREEMPT: New reservation type %u, key %016" PRIX64 " by %s", type, record->m_resKey,
            issuer);
  // Comes after the removals, which match on the old key, and uses the issuer's registration,
  // which they have kept.
  TakePersistentReservation(record, command);
  // Registrants that kept their registration learn that the reservation they knew has gone.
  if (type != old_type || scope != old_scope) {
    NotifyLocalSessions(unit_attention::kAscParametersChanged,
                        unit_attention::kAscqReservationsReleased, record, true,
                        "PREEMPT: session 0x%x is Notified (UA - Reservations released)");
  }
  ++m_pres.m_generation;
  AnswerGood(command);
  return true;
}

// Gives the record's initiator port the same key through each other target named in
// relative_ports_. Returns false when memory runs out.
bool ResLunReservation::RegisterOnEveryTargetPort(const ResLunSession& record, uint64_t key) {
  for (const auto& [target, port] : relative_ports_) {
    // The issuer's own target is already registered by the caller, and an entry with an empty name
    // stands for no target.
    if (target.empty() || target == record.m_sessionTargetName.c_str()) continue;
    ResLunSession* other = FindByNamesLocked(record.m_initiatorNameIsid.c_str(), target.c_str());
    if (other == nullptr) {
      // The port's session through that target binds to this record when it logs in there.
      const bool own_target = target == m_targetName.c_str();
      other = new (std::nothrow) ResLunSession(target.c_str(), 0, record.m_initiatorNameIsid.c_str(), !own_target);
      if (other == nullptr) return false;
      AppendSession(other);
    }
    // Already registered with this key needs no work. A registration with another key is not an
    // error here: registerKey replaces it.
    if (other->m_registered && other->m_resKey == key) continue;
    if (!registerKey(other, key, nullptr)) return false;
  }
  return true;
}

// Registers the destination nexus and then makes it the holder. persistentReservationOut has
// checked the issuer's key and that `length` lies between 24 and 4096, which the reads and the
// subtraction below depend on.
bool ResLunReservation::RegisterAndMove(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command,
                                        const uint8_t* parameters, uint32_t length) {
  // Only the holder of a reservation of one holder moves it.
  if (!m_isReserved || !m_isPersistent || !IsPersistentHolderNexus(*record)) return Conflict(command);
  const uint64_t sark = BigEndian(parameters + kServiceActionKeyOffset, 8);
  const uint32_t id_length = uint32_t(BigEndian(parameters + kMoveIdLengthOffset, 4));
  // Comparing with length - 24 keeps a huge id_length from wrapping round, as kParameterListLength
  // + id_length could in 32 bits. A list of 76 bytes leaves room for up to 52.
  if (id_length > length - kParameterListLength) {
    return Refuse(command, reservation_sense::kAscParameterListLength);
  }
  const std::span<const uint8_t> list(parameters, length);
  const auto ports = ssc::ReadIscsiTransportIds(list, kParameterListLength, kParameterListLength + id_length);
  // The target port moved to, by its relative identifier: every node names its own port.
  const uint16_t relative_port = uint16_t(BigEndian(parameters + kMovePortOffset, 2));
  // Entries with an empty target name are passed over, so their number cannot be picked as a
  // destination.
  const auto port = std::find_if(relative_ports_.begin(), relative_ports_.end(),
                                 [&](const auto& entry) { return !entry.first.empty() && entry.second == relative_port; });
  // Key 0 would unregister instead of register. There must be exactly one TransportID, and it must
  // contain kIscsiPortSeparator, so an initiator name without its port part is refused.
  if (sark == 0 || !ports || ports->size() != 1 || (*ports)[0].find(ssc::kIscsiPortSeparator) == std::string::npos ||
      port == relative_ports_.end()) {
    LogInfo("* RESERVE_OUT: REGISTER AND MOVE names no port of this device it can move to.");
    return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
  }
  const std::string& initiator = (*ports)[0];
  const std::string& target = port->first;
  // Moving the reservation to the nexus that already holds it is refused.
  if (SameName(record->m_initiatorNameIsid, initiator.c_str()) && SameName(record->m_sessionTargetName, target.c_str())) {
    return Refuse(command, reservation_sense::kAscInvalidFieldInParameterList);
  }
  ResLunSession* destination = FindByNamesLocked(initiator.c_str(), target.c_str());
  if (destination == nullptr) {
    // The port's session through that target binds to this record when it logs in there.
    destination = new (std::nothrow) ResLunSession(target.c_str(), 0, initiator.c_str(), target != m_targetName.c_str());
    if (destination == nullptr) {
      return Refuse(command, reservation_sense::kAscInsufficientResources,
                    reservation_sense::kAscqInsufficientRegistrationResources);
    }
    AppendSession(destination);
  }
  // A destination registered with this key stays as it is; one with another key changes to the new
  // one. This runs before m_pres and m_presHolder are touched, so if it fails the issuer still
  // holds the reservation.
  if (!(destination->m_registered && destination->m_resKey == sark) && !registerKey(destination, sark, nullptr)) {
    return Refuse(command, reservation_sense::kAscInsufficientResources,
                  reservation_sense::kAscqInsufficientRegistrationResources);
  }
  // The reservation goes with its type and scope; the issuer leaves it, and with UNREG its
  // registration too.
  m_pres.m_resKey = sark;
  // Key and holder names change together, since isolated changes would leave the reservation
  // pointing at two nexuses.
  m_presHolder.m_initiatorNameIsid.Assign(destination->m_initiatorNameIsid.c_str());
  m_presHolder.m_sessionTargetName.Assign(destination->m_sessionTargetName.c_str());
  // The false for `release` keeps the reservation alive while the old holder goes. The new holder
  // is already set by now.
  if (parameters[kMoveFlagsOffset] & kMoveUnregister) unregisterKey(record, false, false);
  // APTPL is bit 0 here as well, but in byte 17 of this list instead of byte 20.
  KeepThroughPowerLoss((parameters[kMoveFlagsOffset] & kAptpl) != 0);
  ++m_pres.m_generation;
  LogDetail("RESERVE_OUT: REGISTER AND MOVE to %s through %s, key %016" PRIX64 ".", initiator.c_str(), target.c_str(),
            sark);
  AnswerGood(command);
  return true;
}

}  // namespace duplane
