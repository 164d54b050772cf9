// Where the device meets its reservation engine: a client session's record at its start and
// end, and the check of every client command, with the reservation changes serialised across
// the nodes and carried to the partners before the local engine applies them.
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/session_texts.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/runtime/reservation_sessions.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// RESERVE(6), RELEASE(6), RESERVE(10), RELEASE(10) and PERSISTENT RESERVE OUT.
bool ChangesReservation(uint8_t opcode) {
  return opcode == 0x16 || opcode == 0x17 || opcode == 0x56 || opcode == 0x57 || opcode == 0x5F;
}

}  // namespace

uint32_t CHADevice::RegisterReservationSession(const ssc::SessionInfo& session) {
  if (!reservation_engine_) return os::kErrorSuccess;
  ResLunSessionRecord* record = reservation_engine_->registerSession(
      TextOrEmpty(session.TargetName), session.sessId, TextOrEmpty(session.initiatorNameIsid), 0);
  if (record != nullptr) return os::kErrorSuccess;
  LogAlways("%s: The session of '%s' was refused: its reservation record could not be had!",
            "CHADevice::RegisterSession", TextOrEmpty(session.InitiatorName));
  return os::kErrorNotEnoughMemory;
}

void CHADevice::EndReservationSession(const ssc::SessionInfo&) {
  // The engine keeps a session's record and registration beyond its end; what the end changes
  // comes with the engine's reservations.
}

bool CHADevice::CheckReservations(const ssc::SessionInfo& session,
                                  ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::SscRequestTaskExecute";
  if (!reservation_engine_) return false;
  if (!ChangesReservation(command->m_Cdb[0])) return false;
  LogDetail("%s: This client request will change the reservation...", kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  CDistributedCriticalSection* section =
      locks_ != nullptr ? locks_->m_pDistCritSectReservation.get() : nullptr;
  const uint16_t entry = section != nullptr ? section->Enter() : 0;
  SendReservationRequestToPartners(TextOrEmpty(session.TargetName), session.sessId,
                                   TextOrEmpty(session.initiatorNameIsid), command);
  if (section != nullptr) section->Leave(entry);
  LogDetail("%s: Continue executing scsi command ...", kName);
  return false;
}

}  // namespace duplane
