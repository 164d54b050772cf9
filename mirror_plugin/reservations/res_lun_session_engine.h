// ResLunSessionEngine: the session side of a mirrored device's reservation object. It keeps one
// ResLunSession for every iSCSI session (I_T nexus) the device has been told about, its own
// client sessions and those its partners announce, and answers the unit-attention gate that
// every client command passes first. The reservation classes derive from it.
//
// Thread safety: any thread may call any operation. The engine lock (shared for lookups and
// walks, exclusive for changes of the session list and of the reservation state) comes before
// a record's own lock. Records found by a lookup are handed out as holds and stay valid while
// held, also when a clean-up takes them out of the engine meanwhile. Session names compare byte
// for byte; a session whose target name equals the engine's target name is one of this node's
// own client sessions.
#pragma once

#include <cstdint>

#include "mirror_plugin/reservations/res_lun_session.h"
#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/runtime/string_buf.h"

namespace ssc {
struct LUMIVANE_SCSI_COMMAND;
}

namespace duplane {

// Unit attentions (ASC, ASCQ) that the engine and the reservation classes queue.
namespace unit_attention {
inline constexpr uint8_t kAscPowerOnOrReset = 0x29, kAscqPowerOnOccurred = 0x01,
                         kAscqBusDeviceReset = 0x03;
inline constexpr uint8_t kAscParametersChanged = 0x2A, kAscqReservationsPreempted = 0x03,
                         kAscqReservationsReleased = 0x04, kAscqRegistrationsPreempted = 0x05,
                         kAscqCapacityChanged = 0x09;
}  // namespace unit_attention

// Whether a client command with this operation code changes the reservation state, so that the
// device serialises it across its nodes, forwards it to its partners and then applies it:
// RESERVE(6), RELEASE(6), RESERVE(10), RELEASE(10) and PERSISTENT RESERVE OUT.
bool ChangesReservations(uint8_t operation_code);

class ResLunSessionEngine {
 public:
  // `target_name`: the device's own iSCSI target name.
  explicit ResLunSessionEngine(const char* target_name);
  // Frees every record (a record still held elsewhere goes with its last hold).
  virtual ~ResLunSessionEngine();
  ResLunSessionEngine(const ResLunSessionEngine&) = delete;
  ResLunSessionEngine& operator=(const ResLunSessionEngine&) = delete;

  // Binds the session to the record of its initiator port and target, or creates one. A record
  // that cannot be allocated is tried again every millisecond for at most one second; an empty
  // hold then tells the caller to refuse the session for want of memory.
  virtual ResLunSessionHold registerSession(const char* target_name, uint32_t session_id,
                                            const char* initiator_name_isid, bool internal);
  // The unit-attention gate on a record: true when the command has been finished here with
  // CHECK CONDITION UNIT ATTENTION and must not be executed; false when the caller executes it.
  virtual bool processRequest(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND* command);
  // The same for the record of (target name, session id); a command whose session has no
  // record passes (false).
  virtual bool processRequest(const char* target_name, uint32_t session_id,
                              ssc::LUMIVANE_SCSI_COMMAND* command);
  // The end of a session and the removal of sessions: nothing here (true); the reservation
  // classes give them their meaning.
  virtual bool cleanupSession(ResLunSession* hSession);
  virtual bool cleanupSession(const char* target_name, uint32_t session_id);
  virtual bool cleanupTargetSessions(const char* target_name);
  virtual bool cleanupAllSessions();
  // A reset of the logical unit for the sessions of `target_name`: nothing here (true).
  virtual bool resetLun(const char* target_name, uint32_t session_id,
                        ssc::LUMIVANE_SCSI_COMMAND* command);
  // Aborts the tasks of a session (of one command, or all when `command` is null).
  virtual bool abortSessionTasks(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND* command) = 0;
  // Aborts the tasks of a session that PREEMPT AND ABORT preempted: by default as above.
  virtual bool preemptSessionTasks(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND* command) {
    return abortSessionTasks(hSession, command);
  }

  // The first record in list order of that target name and session id, or of that initiator
  // port and target name; an empty hold when none.
  ResLunSessionHold findSession(const char* target_name, uint32_t session_id);
  ResLunSessionHold findSessionByNames(const char* initiator_name_isid, const char* target_name);

  // Queues the unit attention on every record of this node's own target that is not internal.
  // Returns true.
  bool notifyAllSessions(uint8_t asc, uint8_t ascq);
  // The gate of a reservation-changing command before it is forwarded to the partners: true
  // when the command has been answered with the session's oldest unit attention. A command
  // whose session has no record passes (false).
  bool queryUnitAttention(const char* target_name, uint32_t session_id,
                          ssc::LUMIVANE_SCSI_COMMAND* command);
  // Finishes the command with the record's oldest unit attention: false when none is queued.
  bool returnUnitAttention(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND* command);

  const StringBuf& targetName() const { return m_targetName; }
  // The number of records in the engine.
  uint32_t sessionCount();

 protected:
  // The rules of the gate once a unit attention may be pending: INQUIRY and MAINTENANCE IN
  // (and, with `shadow_copy_passes`, the shadow-copy command) pass, REPORT LUNS passes after it
  // dropped a queued REPORTED LUNS DATA HAS CHANGED, every other command takes the oldest unit
  // attention. True when the command has been finished with it.
  bool AnswerUnitAttention(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command,
                           bool shadow_copy_passes);
  // Appends a new record (the list takes its reference); the engine lock is held exclusively.
  void AppendSession(ResLunSession* record);
  // Takes the record out of the list and drops the list's reference; the engine lock is held
  // exclusively. The record is freed once no hold is left.
  void RetireSession(ResLunSession* record);
  // Whether the record is one of this node's own client sessions (not internal, of m_targetName).
  bool IsLocalSession(const ResLunSession& record) const;

  SrwLock m_lock;
  StringBuf m_targetName;
  IntrusiveList m_sessions;  // ResLunSession, in the order of creation, guarded by m_lock
  uint8_t m_lun = 0;

  // The record of the initiator port and target: the engine lock is held.
  ResLunSession* FindByNamesLocked(const char* initiator_name_isid, const char* target_name);

 private:
  template <typename Match>
  ResLunSessionHold Find(Match match);
};

// Whether the record's text equals `text` byte for byte (a null text counts as empty).
bool SameName(const StringBuf& held, const char* text);

}  // namespace duplane
