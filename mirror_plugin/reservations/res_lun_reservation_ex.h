// ResLunReservationEx: the reservation object of a mirrored device on a synchronous node. It
// adds the transfer of the whole state between partners: a node restored to service asks a
// partner for it, and the partner's object exports it into the reply of the import request.
//
// The state buffer, version 1: text records, each ended by one NUL, then one more NUL. Fields
// are separated by one TAB; numbers are unsigned decimal; keys are 16 upper-case hexadecimal
// digits, most significant first. Record 1 is the reservation: target name, reserved (0/1),
// persistent (0/1), generation, type, scope, registration count, reservation key, and the
// standard holder's initiator name, target name and session id. Every further record is a
// session that is not internal: initiator name, session id, target name, registered (0/1), its
// last key and, for the nexus that holds a reservation of a single-holder type only, a sixth
// field 1 (a reader that does not know it passes over it; a state without it names as holder
// the first nexus registered with the reservation key). The registrations are rebuilt from the
// session records on import.
//
// Both transfers hold the engine lock exclusively throughout. The import reads partner input:
// it never reads past the given length, and refuses what it cannot read.
#pragma once

#include <cstdint>

#include "mirror_plugin/reservations/res_lun_reservation.h"
#include "mirror_plugin/reservations/session_task_fence.h"

namespace duplane {

// The size of the buffer in which a node asks a partner for its reservation state.
inline constexpr uint32_t kReservationStateBufferSize = 262144;

class ResLunReservationEx final : public ResLunReservation {
 public:
  // `fence` is the device's, which PREEMPT AND ABORT puts around the sessions it preempts; none
  // for an object that serves no client (a state to export, a test's).
  explicit ResLunReservationEx(const char* target_name, SessionTaskFence* fence = nullptr);
  ~ResLunReservationEx() override;

  // Logs its call and aborts nothing: a LUN reset leaves running tasks to finish. True.
  bool abortSessionTasks(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // Fences the session off: its tasks that arrived before are aborted, and its caller waits for
  // those that run (SessionTaskFence::WaitForPreempted). True.
  bool preemptSessionTasks(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // Writes the state into `buffer` of `*length` bytes (zeroed first). True with `*length` the
  // bytes written; false with `*length` 0 for a missing or empty buffer or one too short for
  // the state (it then holds the records that fitted).
  bool exportState_CMD_V1(uint8_t* buffer, uint32_t* length) override;
  // The same with the internal records too that `include` names: those of the asking
  // partner's target (its own sessions, which go home), or every one (the state kept through
  // power loss, read back by this node itself).
  struct InternalRecords {
    const char* target = nullptr;  // the records of this target
    bool all = false;
  };
  bool ExportState(uint8_t* buffer, uint32_t* length, InternalRecords include);
  // Replaces the state with the one in `buffer` (its last byte is overwritten with NUL). The
  // previous state is gone in every case; a failure leaves what was read before the fault, and
  // the next import starts again from an empty state.
  bool importState_CMD_V1(uint8_t* buffer, uint32_t length) override;

 private:
  // Names as holder of the imported reservation the first record registered with its key
  // (engine lock held): the state of a partner that does not send the holder.
  void AdoptHolderByKey();

  SessionTaskFence* const fence_;
};

}  // namespace duplane
