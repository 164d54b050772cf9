// The reservations of one image device's logical unit and the unit attentions of its I_T
// nexuses: RESERVE and RELEASE (6 and 10), PERSISTENT RESERVE IN (READ KEYS, READ RESERVATION,
// REPORT CAPABILITIES, READ FULL STATUS) and OUT (REGISTER with ALL_TG_PT, SPEC_I_PT and APTPL,
// RESERVE, RELEASE, CLEAR, PREEMPT, PREEMPT AND ABORT, REGISTER AND IGNORE EXISTING KEY,
// REGISTER AND MOVE) as SPC-4 has them, the screening of every command of a session against
// them, and the unit attentions that changes of the reservations and resets of the unit give.
// Registrations keep RESERVE(6/10) out.
//
// A nexus is an initiator port (its name with its ISID) and the target it came through. A
// registration names a nexus, every target of an initiator port (ALL_TG_PT: the target left
// empty), or an initiator's every port (a TransportID without ISID: the name alone). The state
// lives while the device is open, and past it once a registration asked for persistence through
// power loss (APTPL): then every change is written to the store given (KeepIn), which the next
// open reads. PREEMPT AND ABORT aborts every task of the nexuses it preempts that arrived before
// it (the caller has each command stamped by Arrived at its arrival), and answers only once those
// that already run have ended: none of them runs after its GOOD. Every operation may be called
// from any thread; one lock guards the state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/image_device/scsi/nexus.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

class LunReservations {
 public:
  LunReservations() = default;
  LunReservations(const LunReservations&) = delete;
  LunReservations& operator=(const LunReservations&) = delete;

  // A session of the nexus logged in to a target of the device, or ended (a standard
  // reservation it held ends with it; its registration stays).
  void SessionStarted(const Nexus& nexus);
  void SessionEnded(const Nexus& nexus);
  // A reset of the logical unit or its target: a standard reservation ends, persistent ones
  // stay, and every nexus with a session is told BUS DEVICE RESET FUNCTION OCCURRED.
  void Reset();

  // Screens a command of the nexus: true when it has been answered here (a pending unit
  // attention, a reservation conflict, an abort, or one of the reservation commands), false
  // when the device carries it out. A command of a nexus without a session (one a device above
  // this one forwards) passes. With `watched`, a command that passes is counted as running
  // until Ran, so that PREEMPT AND ABORT waits for it: `*watched` says whether it was.
  bool Screen(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, bool* watched = nullptr);
  // A watched command of the nexus has ended.
  void Ran(const Nexus& nexus);
  // Stamps a command at its arrival, so that PREEMPT AND ABORT tells the tasks before it from
  // those after: true when it was stamped (the unit holds reservation state; without, no lock
  // is taken). The record stays as it came: a device above this one forwards its own. A
  // stamped command is screened, or else Settled, once.
  bool Arrived(const ssc::LUMIVANE_SCSI_COMMAND& command);
  void Settled(const ssc::LUMIVANE_SCSI_COMMAND& command);
  // The file the state is kept in once a registration asks for persistence through power loss;
  // a state kept there before is read now (success when there is none). Before any command.
  os::ErrorCode KeepIn(const std::string& path);
  // Whether Screen has anything to do with the command: false while no reservation is held, no
  // key registered and no unit attention waits, for every command but the reservation
  // commands. Takes no lock, so the I/O path of a unit nobody reserves meets none.
  bool Concerns(const ssc::LUMIVANE_SCSI_COMMAND& command) const;

 private:
  struct Held {
    Nexus holder;        // a reservation of a type other than All Registrants
    uint8_t type = 0;
    uint8_t scope = 0;
  };
  using Registrations = std::map<Nexus, uint64_t>;

  // Also gives the nexuses a PREEMPT AND ABORT preempted, whose running tasks Screen waits for.
  bool ScreenLocked(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t stamp,
                    std::vector<Nexus>* preempted);
  // The registration that covers the nexus (its own, its port's on every target, its
  // initiator's), or the end.
  Registrations::iterator Registration(const Nexus& nexus);
  Registrations::const_iterator Registration(const Nexus& nexus) const;
  bool Aborted(uint64_t stamp, const Nexus& nexus) const;
  // The command's arrival stamp, taken out of the table; 0 for none.
  uint64_t TakeStamp(const ssc::LUMIVANE_SCSI_COMMAND& command);
  void Register(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t service_key,
                bool all_targets, std::span<const uint8_t> list, bool registered);
  void RegisterAndMove(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus,
                       std::span<const uint8_t> list);
  // Writes the state to the store, or removes it once persistence was turned off.
  void Persist();
  bool PassesUnitAttention(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  bool Holds(const Nexus& nexus) const;
  bool Allowed(const ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) const;
  void StandardReserve(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  void StandardRelease(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  void ReserveIn(ssc::LUMIVANE_SCSI_COMMAND& command);
  void ReserveOut(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t stamp,
                  std::vector<Nexus>* preempted);
  // PREEMPT, and with the stamp of its command PREEMPT AND ABORT: the nexuses preempted join
  // `aborts_`, to wait for, in `*preempted`.
  void Preempt(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t key, uint64_t abort_stamp,
               std::vector<Nexus>* preempted);
  // Removes the registration (its own nexus, as registered: a copy, since the caller's is often
  // the map's own key, which the removal frees); a reservation it carried ends, and the others
  // registered are told so where the type kept others out.
  void Unregister(Nexus registered);
  // Removes the registrations of `key` (every key when null) but the issuer's own; each nexus
  // that lost one is told `ascq` (of ASC 2Ah). The registrations removed.
  std::vector<Nexus> RemoveRegistrations(const uint64_t* key, const Nexus& issuer, bool keep_issuer,
                                         uint8_t ascq);
  // Queues a unit attention on every registered nexus but `except`; on the nexuses one
  // registration covers but `except`.
  void TellRegistrants(uint8_t asc, uint8_t ascq, const Nexus& except);
  void TellCovered(const Nexus& registered, uint8_t asc, uint8_t ascq, const Nexus& except);
  void Queue(const Nexus& nexus, uint8_t asc, uint8_t ascq);
  // Records whether the state holds anything for Screen to act on; called under the lock after
  // every change.
  void NoteQuiet();

  std::mutex lock_;
  std::condition_variable ended_;           // a watched command ended
  std::set<Nexus> live_;                    // the nexuses with a session
  Registrations registrations_;             // in no order a client relies on
  std::vector<Nexus> registration_order_;   // the order of registration, for the answers
  uint32_t generation_ = 0;
  std::optional<Held> persistent_;
  std::optional<Nexus> standard_;           // the holder of a RESERVE(6/10)
  std::map<Nexus, std::deque<std::pair<uint8_t, uint8_t>>> attentions_;  // ASC, ASCQ
  // The tasks of a nexus stamped before its mark are aborted (PREEMPT AND ABORT), until its
  // session ends; and the watched commands of each nexus that run.
  std::map<Nexus, uint64_t> aborts_;
  std::map<Nexus, uint32_t> running_;
  uint64_t arrivals_ = 0;                              // guarded by lock_
  std::map<const ssc::LUMIVANE_SCSI_COMMAND*, uint64_t> stamps_;  // of the commands on their way
  std::atomic<size_t> stamped_{0};                     // stamps_.size(), read without the lock
  // Persistence through power loss: asked by the last registration that said, and where.
  bool through_power_loss_ = false;
  std::string store_;
  std::atomic<bool> quiet_{true};           // nothing held, registered, aborted or waiting
};

}  // namespace image_device
