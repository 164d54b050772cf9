// The reservations of one image device's logical unit and the unit attentions of its I_T
// nexuses: RESERVE and RELEASE (6 and 10), PERSISTENT RESERVE IN (READ KEYS, READ RESERVATION,
// REPORT CAPABILITIES, READ FULL STATUS) and OUT (REGISTER, RESERVE, RELEASE, CLEAR, PREEMPT,
// PREEMPT AND ABORT, REGISTER AND IGNORE EXISTING KEY) as SPC-4 has them, the screening of
// every command of a session against them, and the unit attentions that changes of the
// reservations and resets of the unit give. Without persistence through power loss, without
// the registration of other target ports (SPEC_I_PT, ALL_TG_PT) and REGISTER AND MOVE, as
// REPORT CAPABILITIES says; registrations keep RESERVE(6/10) out.
//
// A nexus is an initiator port (its name with its ISID) and the target it came through. The
// state lives while the device is open. Every operation may be called from any thread; one lock
// guards the state.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

struct Nexus {
  std::string initiator_port;  // "name,i,0xISID"
  std::string target;
  auto operator<=>(const Nexus&) const = default;
};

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
  // attention, a reservation conflict, or one of the reservation commands), false when the
  // device carries it out. A command of a nexus without a session (one a device above this
  // one forwards) passes.
  bool Screen(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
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

  bool ScreenLocked(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  bool PassesUnitAttention(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  bool Holds(const Nexus& nexus) const;
  bool Allowed(const ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) const;
  void StandardReserve(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  void StandardRelease(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  void ReserveIn(ssc::LUMIVANE_SCSI_COMMAND& command);
  void ReserveOut(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus);
  void Preempt(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t key);
  // Removes the registration; a reservation it carried ends, and the others registered are
  // told so where the type kept others out.
  void Unregister(const Nexus& nexus);
  // Removes the registrations of `key` (every key when null) but the issuer's own; each nexus
  // that lost one is told `ascq` (of ASC 2Ah). True when any went.
  bool RemoveRegistrations(const uint64_t* key, const Nexus& issuer, bool keep_issuer, uint8_t ascq);
  // Queues a unit attention on every registered nexus but `except`.
  void TellRegistrants(uint8_t asc, uint8_t ascq, const Nexus& except);
  void Queue(const Nexus& nexus, uint8_t asc, uint8_t ascq);
  // Records whether the state holds anything for Screen to act on; called under the lock after
  // every change.
  void NoteQuiet();

  std::mutex lock_;
  std::set<Nexus> live_;                    // the nexuses with a session
  std::map<Nexus, uint64_t> registrations_;  // in no order a client relies on
  std::vector<Nexus> registration_order_;   // the order of registration, for the answers
  uint32_t generation_ = 0;
  std::optional<Held> persistent_;
  std::optional<Nexus> standard_;           // the holder of a RESERVE(6/10)
  std::map<Nexus, std::deque<std::pair<uint8_t, uint8_t>>> attentions_;  // ASC, ASCQ
  std::atomic<bool> quiet_{true};           // nothing held, registered or waiting
};

}  // namespace image_device
