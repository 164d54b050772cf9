// ResLunReservation: the reservation state of the mirrored device's logical unit on top of the
// session engine: a standard reservation (RESERVE and RELEASE) or a persistent one with its
// registrations (PERSISTENT RESERVE IN and OUT), the screening of every client command against
// it, and what sessions that end and resets of the unit do to it. Every synchronous node keeps
// its own copy; the device forwards each reservation-changing command to its partners, which
// apply it through the same operations, so that the state and its holder agree on every node.
//
// Persistent reservations follow SPC-4: the I_T nexus that reserved (or preempted) is the holder
// of a reservation of types 1, 3, 5 and 6, every registered nexus holds one of the All
// Registrants types 7 and 8; a reservation ends with its holder's registration (with the last
// registration for the All Registrants types); unit attentions go to the nexuses a change
// concerns, never to the one that made it; the generation counts each REGISTER, REGISTER AND
// IGNORE EXISTING KEY, CLEAR and PREEMPT that succeeds. A REGISTER's APTPL says whether the
// state persists through power loss (the device keeps it, ThroughPowerLoss); REPORT
// CAPABILITIES says so. A REGISTER's ALL_TG_PT registers the port through every node's target
// port (the ports the device names, SetRelativeTargetPort), SPEC_I_PT the ports its TransportIDs
// name with the issuer; REGISTER AND MOVE hands the reservation to another port, through the
// target port its relative identifier names.
//
// Thread safety: as the engine. The operations marked "engine lock held" expect the caller to
// hold the engine lock exclusively (processRequest does); the others take it themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "mirror_plugin/reservations/registration_keys.h"
#include "mirror_plugin/reservations/res_lun_session_engine.h"
#include "platform/storage_service/plugin_api/reservation_answers.h"

namespace duplane {

// The holder of a standard reservation.
struct ResLunStandardReservation {
  StringBuf m_initiatorNameIsid;
  StringBuf m_sessionTargetName;
  uint32_t m_sessionId = 0;
};

// The persistent reservation and the registration counts.
struct ResLunPersistentReservation {
  uint32_t m_generation = 0;  // PRgeneration
  uint32_t m_type = 0;        // TYPE code of the reservation
  uint32_t m_scope = 0;       // SCOPE code as received
  uint32_t m_numRegs = 0;     // registered I_T nexuses
  uint64_t m_resKey = 0;      // the holder's key
};

// The I_T nexus that holds a persistent reservation of a type other than All Registrants.
struct ResLunPersistentHolder {
  StringBuf m_initiatorNameIsid;
  StringBuf m_sessionTargetName;
};

// A copy of the state for those who report it.
struct ResLunReservationState {
  bool m_isReserved = false;
  bool m_isPersistent = false;
  ResLunPersistentReservation m_pres;
  uint32_t m_regKeyCount = 0;
};

class ResLunReservation : public ResLunSessionEngine {
 public:
  explicit ResLunReservation(const char* target_name);
  // Unregisters every registered record, then frees the records and the registrations.
  ~ResLunReservation() override;

  // The engine's registration; a new or re-bound session of this node's own target (not
  // internal) gets POWER ON OCCURRED on its first command.
  ResLunSessionHold registerSession(const char* target_name, uint32_t session_id,
                                    const char* initiator_name_isid, bool internal) override;
  // The screening of a client command: true when the command has been finished here (status,
  // sense and data set; it must not be executed), false when the caller executes it.
  using ResLunSessionEngine::processRequest;
  bool processRequest(ResLunSession* hSession, ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // The end of a session: a standard reservation it held is released (true), a persistent one
  // stays; a registered record stays with session id 0 and its registration, any other goes.
  bool cleanupSession(ResLunSession* hSession) override;
  // The same for the record of (target name, session id); false when there is none.
  bool cleanupSession(const char* target_name, uint32_t session_id) override;
  // Take the records of that target (or all) out of the engine with their registrations.
  bool cleanupTargetSessions(const char* target_name) override;
  bool cleanupAllSessions() override;
  // Every live local session of the target gets BUS DEVICE RESET FUNCTION OCCURRED (but the
  // one with `session_id`), a standard reservation ends; persistent ones survive. True.
  bool resetLun(const char* target_name, uint32_t session_id,
                ssc::LUMIVANE_SCSI_COMMAND* command) override;

  // Clears the whole state, every session record included (engine lock held).
  virtual void resetState();
  // The transfer of the state between partners; none here (false).
  virtual bool exportState_CMD_V1(uint8_t* buffer, uint32_t* length);
  virtual bool importState_CMD_V1(uint8_t* buffer, uint32_t length);

  // PERSISTENT RESERVE IN and OUT and the PREEMPT service actions (engine lock held). The
  // command is finished in every case: GOOD, RESERVATION CONFLICT or CHECK CONDITION ILLEGAL
  // REQUEST. The result is false for a CHECK CONDITION (and for a refused PREEMPT).
  bool persistentReservationIn(ssc::LUMIVANE_SCSI_COMMAND* command);
  bool persistentReservationOut(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command);
  bool persistentReservationPreempt(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command);
  // Registers `key` for the record; `existing` is the RESERVATION KEY of a REGISTER (null for
  // REGISTER AND IGNORE EXISTING KEY and imports). A key of 0 unregisters (with the end of a
  // reservation the record held); a new key keeps a holder the holder. The generation is the
  // command's to count. False only when no memory is left; the registrations are then as they
  // were (engine lock held).
  bool registerKey(ResLunSession* record, uint64_t key, const uint64_t* existing);
  // Removes the record's registration; with `release` a reservation ends when the record was
  // its holder, or the last registration of an All Registrants type, and the end of a
  // Registrants Only or All Registrants one is told to the other registered local sessions;
  // with `take_lock` the operation takes the engine lock itself. False when the registrations
  // do not know the record's key or entry.
  bool unregisterKey(ResLunSession* record, bool release, bool take_lock);
  // Removes the registrations of all keys or of `key`, but the issuing nexus's own with
  // `keep_issuer`. Every local session that lost its registration, the issuer's excepted, is
  // told REGISTRATIONS PREEMPTED when the issuer keeps its own (PREEMPT), RESERVATIONS
  // PREEMPTED when it does not (CLEAR). True when anything was removed (engine lock held).
  bool unregisterKeys(bool all_keys, ResLunSession* issuer, const uint64_t* key, bool keep_issuer);
  // Whether the record holds the reservation (engine lock held): the one standard holder's
  // initiator port through any target, the persistent holder's nexus, or, under an All
  // Registrants type, any registered nexus.
  bool isReservationHolder(ResLunSession* record);
  // Whether a non-holder may run the command under the persistent reservation (engine lock
  // held).
  bool persistentReservationIsAllowedCommand(ResLunSession* record,
                                             const ssc::LUMIVANE_SCSI_COMMAND* command);

  // A copy of the reservation state, taken under the shared lock.
  ResLunReservationState state();

  // The relative target port of the sessions that come through a target (this node's or a
  // partner's), as READ FULL STATUS reports it; a target never named reads 0. Takes the engine
  // lock.
  void SetRelativeTargetPort(const char* target_name, uint16_t port);
  // Whether the last REGISTER asked the state to persist through power loss (APTPL), which
  // the device then keeps with its header; set again by the device that read a kept state.
  bool ThroughPowerLoss() const { return through_power_loss_.load(); }
  void KeepThroughPowerLoss(bool keep) { through_power_loss_ = keep; }

 protected:
  // Registers the initiator port of `record` with `key` through every other target port of the
  // device, making the records it has none for (engine lock held): false when a record could not
  // be had.
  bool RegisterOnEveryTargetPort(const ResLunSession& record, uint64_t key);
  // REGISTER AND MOVE of the holder `record` with its list of `length` bytes (engine lock held):
  // the reservation and the new key go to the port its TransportID names, through the target
  // port of its relative identifier.
  bool RegisterAndMove(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* parameters,
                       uint32_t length);

 public:
  void ForgetRelativeTargetPort(const char* target_name);

 protected:
  // The standard RESERVE and RELEASE, (6) and (10) (engine lock held).
  void StandardReserve(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command);
  void StandardRelease(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command);
  // The screening of a command of a session that does not hold the reservation.
  bool ScreenNonHolder(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command);
  bool ConflictCheck(ResLunSession* record, ssc::LUMIVANE_SCSI_COMMAND* command);
  // The registrations of `key`; null when none.
  ResLunRegKey* FindRegKey(uint64_t key);
  // The new holder of a persistent reservation with TYPE and SCOPE from the command's CDB.
  void TakePersistentReservation(ResLunSession* record, const ssc::LUMIVANE_SCSI_COMMAND* command);
  // Ends the persistent reservation (engine lock held).
  void ReleasePersistentReservation();
  // Whether the record is the nexus that holds a reservation of a type other than All
  // Registrants, by its names (engine lock held).
  bool IsPersistentHolderNexus(const ResLunSession& record) const;
  // The REPORT CAPABILITIES and READ FULL STATUS answers of PERSISTENT RESERVE IN (engine lock
  // held); each sets the command's answer and returns true.
  bool ReportCapabilities(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data, uint32_t length);
  bool ReadFullStatus(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data, uint32_t length);
  // Queues the unit attention on every local session but `except`, only on registered ones
  // with `registered_only`, logging `note` (session id, initiator name) for each (engine lock
  // held).
  void NotifyLocalSessions(uint8_t asc, uint8_t ascq, const ResLunSession* except,
                           bool registered_only, const char* note);
  // Takes the records of `target_name` (all for null) out of the engine, unregisters those
  // that are registered and ends their sessions.
  void RemoveSessions(const char* target_name);

  IntrusiveList m_regKeys;  // ResLunRegKey, in the order of first registration
  bool m_isPersistent = false;
  bool m_isReserved = false;
  ResLunStandardReservation m_sres;
  ResLunPersistentReservation m_pres;
  ResLunPersistentHolder m_presHolder;

 private:
  std::map<std::string, uint16_t> relative_ports_;  // by target name, guarded by m_lock
  std::atomic<bool> through_power_loss_{false};
};

}  // namespace duplane
