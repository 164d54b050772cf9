// The screening of every client command against the reservation state, and the standard
// RESERVE and RELEASE commands.
#include <array>
#include <initializer_list>

#include "mirror_plugin/reservations/command_answers.h"
#include "mirror_plugin/reservations/res_lun_reservation.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

constexpr uint8_t kOpReserve6 = 0x16, kOpRelease6 = 0x17, kOpReserve10 = 0x56, kOpRelease10 = 0x57,
                  kOpPersistentReserveIn = 0x5E, kOpPersistentReserveOut = 0x5F,
                  kOpStartStopUnit = 0x1B, kOpPreventAllowRemoval = 0x1E,
                  kOpServiceActionIn16 = 0x9E, kOpMaintenanceIn = 0xA3, kOpPopulateToken = 0x83;
constexpr uint8_t kGetLbaStatus = 0x12, kManagementProtocolIn = 0x10, kPopulateToken = 0x10;
// Both bits lie in byte 1 of the CDB: bit 0 asks for an extent reservation, bit 4 for one on
// behalf of a third party.
constexpr uint8_t kExtentBit = 0x01, kThirdPartyBit = 0x10;

// A set of operation codes, looked up by code.
class OperationCodes {
 public:
  // The table starts all false and has 256 entries, so a uint8_t code cannot index outside it.
  constexpr OperationCodes(std::initializer_list<uint8_t> codes) : member_{} {
    for (const uint8_t code : codes) member_[code] = true;
  }
  constexpr bool has(uint8_t code) const { return member_[code]; }

 private:
  std::array<bool, 256> member_;
};

// What a non-holder may always run while the unit is reserved.
constexpr OperationCodes kRunDespiteReservation = {0x00, 0x03, 0x12, 0x25, 0x33, 0x4D,
                                                   0x84, 0x86, 0x87, 0xA0, 0xAB};
// The commands that read: a non-holder may run them under Write Exclusive reservations
// (POPULATE TOKEN only by its service action).
constexpr OperationCodes kReadList = {0x08, 0x1A, 0x1C, 0x28, 0x2F, 0x34, 0x37, 0x3C, 0x5A, 0x88,
                                      0x8C, 0x8F, 0x90, 0x9E, 0xA2, 0xA3, 0xA8, 0xAF, 0xB7};

// Operation code 0x83 is shared by several third-party copy commands, some of which write, so the
// code alone cannot tell and the service action must decide.
bool IsReadListCommand(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (command.m_Cdb[0] == kOpPopulateToken) return CommandServiceAction(command) == kPopulateToken;
  return kReadList.has(command.m_Cdb[0]);
}

}  // namespace

// Takes a command through three stages: the unit-attention gate, the screening of non-holders, and
// the reservation commands themselves. True means the command has been answered here; false leaves
// its execution to the caller.
bool ResLunReservation::processRequest(ResLunSession* hSession,
                                       ssc::LUMIVANE_SCSI_COMMAND* command) {
  LV_ASSERT(hSession);
  if (hSession == nullptr) return false;
  LogDetail("processRequest for S[%x] from '%s', targetName: '%s'", hSession->m_sessionId,
            hSession->m_initiatorNameIsid.c_str(), hSession->m_sessionTargetName.c_str());
  // Passing true lets the shadow-copy command through although a unit attention is queued, unlike
  // the base class's gate.
  if (hSession->m_uaPending && AnswerUnitAttention(hSession, command, true)) return true;
  // Exclusive because the commands below change the reservation; holding it from the holder test
  // to the change keeps two initiators from both finding the unit free and both reserving it.
  SrwExclusiveGuard guard(&m_lock);
  // A record that a clean-up or an import took out meanwhile no longer speaks for a session.
  if (hSession->m_retired) return false;
  // On a free unit any session goes on to the switch below. Once A has reserved it, a RESERVE from
  // B is diverted here and ends in a conflict, while A's own goes on.
  if (m_isReserved && !isReservationHolder(hSession)) return ScreenNonHolder(hSession, command);
  switch (command->m_Cdb[0]) {
    case kOpReserve6:
    case kOpReserve10:
      StandardReserve(hSession, command);
      return true;
    case kOpRelease6:
    case kOpRelease10:
      StandardRelease(hSession, command);
      return true;
    case kOpPersistentReserveIn:
      persistentReservationIn(command);
      return true;
    case kOpPersistentReserveOut:
      persistentReservationOut(hSession, command);
      return true;
    default:
      return false;
  }
}

// Runs under the engine lock held by processRequest. A case that returns false lets the command
// run, one that returns true has answered it, and one that breaks leaves the decision to the
// reservation type in ConflictCheck.
bool ResLunReservation::ScreenNonHolder(ResLunSession* record,
                                        ssc::LUMIVANE_SCSI_COMMAND* command) {
  const uint8_t operation_code = command->m_Cdb[0];
  // Tested before the reservation type is looked at, so these commands pass under Exclusive Access
  // too.
  if (kRunDespiteReservation.has(operation_code)) return false;
  switch (operation_code) {
    case kOpRelease6:
    case kOpRelease10:
      // A RELEASE of one who holds nothing releases nothing, under either kind of reservation.
      LogDetail("RELEASE attempt from an initiator that does not hold reservation");
      AnswerGood(command);
      return true;
    case kOpReserve6:
    case kOpReserve10:
      LogInfo(m_pres.m_numRegs != 0
                  ? "* Standard reservation command when persistent reservation is active!"
                  : "RESERVE: conflict.");
      AnswerReservationConflict(command);
      return true;
    case kOpStartStopUnit:
      // The mask keeps the power condition (upper four bits) and the START bit. Byte 4 of 0x01 or
      // 0x03 gives 0x01 and passes as a plain start; 0x00 (stop) and 0x11 (a power condition) go
      // to the conflict check.
      if ((command->m_Cdb[4] & 0xF1) == 0x01) return false;
      break;
    case kOpPreventAllowRemoval:
      // A clear bit 0 allows medium removal and hinders nobody; a request to prevent it goes to
      // the conflict check.
      if ((command->m_Cdb[4] & 0x01) == 0) return false;
      break;
    case kOpPersistentReserveIn:
      persistentReservationIn(command);
      return true;
    case kOpPersistentReserveOut:
      // A non-holder must get this far, since registering and preempting the holder are done with
      // this very command.
      persistentReservationOut(record, command);
      return true;
    case kOpServiceActionIn16:
      // Other service actions, such as READ CAPACITY(16), pass. GET LBA STATUS is checked by type:
      // 0x9E is in the read list, so Write Exclusive types let it run, while Exclusive Access
      // types can refuse it.
      if (CommandServiceAction(*command) != kGetLbaStatus) return false;
      break;
    case kOpMaintenanceIn:
      if (CommandServiceAction(*command) != kManagementProtocolIn) return false;
      break;
    default:
      break;
  }
  return ConflictCheck(record, command);
}

// A standard reservation knows no further exceptions: what ScreenNonHolder has not let through by
// now is a conflict. Only a persistent one is judged by its type.
bool ResLunReservation::ConflictCheck(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (m_isPersistent) {
    if (persistentReservationIsAllowedCommand(record, command)) return false;
    LogInfo("PR: S[%x] ScsiOp 0x%02X - Reservation conflict", record->m_sessionId,
            command->m_Cdb[0]);
  } else {
    LogInfo("SR: S[%x] ScsiOp 0x%02X - Reservation conflict", record->m_sessionId,
            command->m_Cdb[0]);
  }
  AnswerReservationConflict(command);
  return true;
}

// Asked only about sessions that do not hold the reservation. Under type 5 an unregistered session
// may send READ(10), 0x28, but not WRITE(10), 0x2A; under type 6 it may send neither, and once
// registered it may send both.
bool ResLunReservation::persistentReservationIsAllowedCommand(
    ResLunSession* record, const ssc::LUMIVANE_SCSI_COMMAND* command) {
  switch (m_pres.m_type) {
    case 1:  // Write Exclusive
      return IsReadListCommand(*command);
    case 3:  // Exclusive Access
      return false;
    case 5:  // Write Exclusive - Registrants Only
    case 7:  // Write Exclusive - All Registrants
      return record->m_registered || IsReadListCommand(*command);
    case 6:  // Exclusive Access - Registrants Only
    case 8:  // Exclusive Access - All Registrants
      return record->m_registered;
    default:
      LogInfo("Unknown reservation type (%x)!", m_pres.m_type);
      // An unknown type refuses the command, so a reservation that cannot be interpreted still
      // protects the data.
      return false;
  }
}

// Reached when the unit is free or the sender already holds it, so a repeated RESERVE just writes
// the same holder again. The refusals come before the first assignment and leave the state as it
// was.
void ResLunReservation::StandardReserve(ResLunSession* record,
                                        ssc::LUMIVANE_SCSI_COMMAND* command) {
  // Registrations keep standard reservations out, as the compatible handling that REPORT
  // CAPABILITIES announces has it; a RELEASE then releases nothing and is GOOD.
  if (m_pres.m_numRegs != 0) {
    LogInfo("* SR RESERVE when persistent registration is active.");
    AnswerReservationConflict(command);
    return;
  }
  LogDetail("RESERVE");
  if (command->m_Cdb[1] & kExtentBit) {
    LogInfo("* RESERVE: Obsolete extent reservation is not supported!");
    AnswerIllegalRequest(command, reservation_sense::kAscInvalidFieldInCdb);
    return;
  }
  if (command->m_Cdb[0] == kOpReserve10 && (command->m_Cdb[1] & kThirdPartyBit)) {
    LogInfo("* RESERVE10: Third party reservation is not supported!");
    AnswerIllegalRequest(command, reservation_sense::kAscInvalidFieldInCdb);
    return;
  }
  // The holder is kept by names and session id, not by a pointer to the record, so the reservation
  // does not depend on the record staying in the list.
  m_sres.m_initiatorNameIsid.Assign(record->m_initiatorNameIsid.c_str());
  m_sres.m_sessionTargetName.Assign(record->m_sessionTargetName.c_str());
  m_sres.m_sessionId = record->m_sessionId;
  m_isPersistent = false;
  m_isReserved = true;
  LogDetail("RESERVEd by %s", record->m_initiatorNameIsid.c_str());
  AnswerGood(command);
}

void ResLunReservation::StandardRelease(ResLunSession* record,
                                        ssc::LUMIVANE_SCSI_COMMAND* command) {
  if (m_pres.m_numRegs != 0) {
    LogDetail("* SR RELEASE when persistent registration is active.");
    AnswerGood(command);
    return;
  }
  LogDetail("RELEASE");
  if (command->m_Cdb[1] & kExtentBit) {
    AnswerIllegalRequest(command, reservation_sense::kAscInvalidFieldInCdb);
    return;
  }
  // A RELEASE on a unit that is not reserved changes nothing and is still answered GOOD.
  if (m_isReserved && SameName(m_sres.m_initiatorNameIsid, record->m_initiatorNameIsid.c_str())) {
    m_isReserved = false;
  }
  AnswerGood(command);
}

}  // namespace duplane
