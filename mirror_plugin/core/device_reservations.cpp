// Where the device meets its reservation engine: a client session's record at its start and
// end, and the check of every client command, with the reservation changes serialised across
// the nodes and carried to the partners before the local engine applies them.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/session_texts.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"

namespace duplane {

uint32_t CHADevice::RegisterReservationSession(const ssc::SessionInfo& session) {
  if (!reservation_engine_) return os::kErrorSuccess;
  // The engine tries for a second to find the memory of a new record; without it the session
  // would pass every reservation unchecked, so it is refused.
  if (reservation_engine_->registerSession(TextOrEmpty(session.TargetName), session.sessId,
                                           TextOrEmpty(session.initiatorNameIsid), false)) {
    return os::kErrorSuccess;
  }
  LogAlways("%s: The session of '%s' was refused: its reservation record could not be had!",
            "CHADevice::RegisterSession", TextOrEmpty(session.InitiatorName));
  return os::kErrorNotEnoughMemory;
}

void CHADevice::EndReservationSession(const ssc::SessionInfo& session) {
  if (reservation_engine_) {
    reservation_engine_->cleanupSession(TextOrEmpty(session.TargetName), session.sessId);
  }
  task_fence_.Forget({TextOrEmpty(session.TargetName), session.sessId});
}

bool CHADevice::CheckReservations(const ssc::SessionInfo& session,
                                  ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::SscRequestTaskExecute";
  if (!reservation_engine_) return false;
  const char* target = TextOrEmpty(session.TargetName);
  bool finished = false;
  if (ChangesReservations(command->m_Cdb[0])) {
    LogDetail("%s: This client request will change the reservation...", kName);
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
    CDistributedCriticalSection* section =
        locks_ != nullptr ? locks_->m_pDistCritSectReservation.get() : nullptr;
    const uint16_t entry = section != nullptr ? section->Enter() : 0;
    finished = reservation_engine_->queryUnitAttention(target, session.sessId, command);
    if (!finished) {
      // The partners first, so that the change holds whichever node a client reaches.
      SendReservationRequestToPartners(target, session.sessId,
                                       TextOrEmpty(session.initiatorNameIsid), command);
      // A node that lost the decision about a partner that missed the change takes that
      // partner's state at its restore: applied and answered GOOD here, the change was gone.
      if (!get_is_node_active()) {
        AnswerAsInactiveNode(command, "inactive (it left the mirror while the change went to its partners)");
        finished = true;
      } else {
        LogDetail("%s: Ssc %p (CDB 0x%02X, %u bytes) goes to the local reservations.", kName,
                  static_cast<void*>(command), command->m_Cdb[0], command->m_DataTransferLength);
        finished = reservation_engine_->processRequest(target, session.sessId, command);
        // A PREEMPT AND ABORT answers once the preempted sessions' tasks that run here ended
        // (the partners waited for theirs before they answered).
        task_fence_.WaitForPreempted();
        KeepReservations();
      }
    }
    if (section != nullptr) section->Leave(entry);
  } else {
    finished = reservation_engine_->processRequest(target, session.sessId, command);
  }
  if (finished) {
    LogDetail("%s: Ssc %p has been completed.", kName, static_cast<void*>(command));
  } else {
    LogDetail("%s: Continue executing scsi command ...", kName);
  }
  return finished;
}

std::string CHADevice::KeptReservationsPath() const {
  const os::HostPath header = os::ToHostPath(header_path_);
  return header ? header.path + ".reservations" : std::string();
}

void CHADevice::KeepReservations() {
  if (!reservation_engine_) return;
  const std::string path = KeptReservationsPath();
  if (path.empty()) return;
  if (!reservation_engine_->ThroughPowerLoss()) {
    os::RemoveFile(path);
    return;
  }
  std::vector<uint8_t> state(kReservationStateBufferSize);
  uint32_t length = static_cast<uint32_t>(state.size());
  if (!reservation_engine_->ExportState(state.data(), &length, {nullptr, true}) ||
      os::ReplaceFileContent(path, std::string_view(reinterpret_cast<const char*>(state.data()), length)) !=
          os::kErrorSuccess) {
    // Kept in memory all the same; the next change writes it again.
    LogAlways("%s: The reservations that persist through power loss could not be written to '%s'.",
              "CHADevice::KeepReservations", path.c_str());
  }
}

void CHADevice::ReadKeptReservations() {
  if (!reservation_engine_) return;
  const std::string path = KeptReservationsPath();
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (state.empty() || state.size() > kReservationStateBufferSize) return;
  std::vector<uint8_t> buffer(state.begin(), state.end());
  // The state a partner in step holds replaces this one when this node is restored.
  if (reservation_engine_->importState_CMD_V1(buffer.data(), static_cast<uint32_t>(buffer.size()))) {
    reservation_engine_->KeepThroughPowerLoss(true);
    LogAlways("%s: The reservations kept through power loss were read from '%s'.", "CHADevice::ReadKeptReservations",
              path.c_str());
  } else {
    LogAlways("%s: The reservations kept in '%s' cannot be read; the device starts without them.",
              "CHADevice::ReadKeptReservations", path.c_str());
  }
}

void CHADevice::ResetLunReservations(const ssc::SessionInfo* session) {
  if (!reservation_engine_ || session == nullptr) return;
  // As no session's id: the session that asked for the reset gets the attention as well, as
  // every other path to the unit does, on this node and through the partners' notice.
  reservation_engine_->resetLun(TextOrEmpty(session->TargetName), 0, nullptr);
}

}  // namespace duplane
