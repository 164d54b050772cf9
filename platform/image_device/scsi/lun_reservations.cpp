/*
 * Decides whether a command may run on a logical unit, given its standard (RESERVE/RELEASE) and
 * persistent reservations, and answers the reservation commands itself. Arrived stamps a command
 * in order of arrival; Screen then completes it and returns true, or lets it run, and Ran reports
 * the end of one that Screen marked as watched. lock_ guards the tables, and the helpers Screen
 * calls expect it held; the atomics quiet_ and stamped_ mirror the tables so that a unit without
 * reservations can be passed without the lock. After a PERSISTENT RESERVE OUT, Persist brings the
 * store file in line with memory, and KeepIn reads that file back.
 */
#include "platform/image_device/scsi/lun_reservations.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "platform/image_device/scsi/block_cdb.h"
#include "platform/os/file_system.h"
#include "platform/os/hex_digits.h"
#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/reservation_answers.h"

namespace image_device {
namespace {

constexpr uint8_t kRequestSense = 0x03, kInquiry = 0x12, kReportLuns = 0xA0;
constexpr uint8_t kReserve6 = 0x16, kRelease6 = 0x17, kReserve10 = 0x56, kRelease10 = 0x57;
// These two are PERSISTENT RESERVE IN and OUT; the four codes above are the older standard RESERVE
// and RELEASE, which ScreenLocked keeps apart from them.
constexpr uint8_t kReserveIn = 0x5E, kReserveOut = 0x5F;
constexpr uint8_t kServiceActionIn16 = 0x9E, kReadCapacity16 = 0x10;

// Unit attentions (ASC, ASCQ).
constexpr uint8_t kAscReset = 0x29, kAscqBusDeviceReset = 0x03;
constexpr uint8_t kAscReservations = 0x2A, kAscqReservationsPreempted = 0x03,
                  kAscqReservationsReleased = 0x04, kAscqRegistrationsPreempted = 0x05;

// PERSISTENT RESERVE IN service actions.
constexpr uint8_t kReadKeys = 0, kReadReservation = 1, kReportCapabilities = 2, kReadFullStatus = 3;
// PERSISTENT RESERVE OUT: the service actions, and the 24-byte parameter list (RESERVATION KEY
// 0-7, SERVICE ACTION RESERVATION KEY 8-15; byte 20 SPEC_I_PT bit 3, ALL_TG_PT bit 2, APTPL
// bit 0).
constexpr uint8_t kRegister = 0, kReserve = 1, kRelease = 2, kClear = 3, kPreempt = 4,
                  kPreemptAndAbort = 5, kRegisterAndIgnore = 6, kRegisterAndMove = 7;
constexpr size_t kParameterListLength = 24;
constexpr uint8_t kSpecifyInitiatorPorts = 0x08, kAllTargetPorts = 0x04, kThroughPowerLoss = 0x01;
// REGISTER AND MOVE's list: byte 17 UNREG (bit 1) and APTPL (bit 0), 18-19 the RELATIVE TARGET
// PORT IDENTIFIER, 20-23 the TransportID's length, the TransportID from 24.
constexpr uint8_t kMoveUnregister = 0x02;
// The longest parameter list taken: room for a few hundred TransportIDs.
constexpr size_t kLongestParameterList = 64 * 1024;

// KeepIn refuses a file whose first line differs from this text, so a change to the lines Persist
// writes needs a new text here if older files are not to be read by the new rules.
constexpr char kStoreForm[] = "lumivane-reservations 1";

// INVALID RELEASE OF PERSISTENT RESERVATION: a holder's RELEASE named another type or scope than
// the reservation has.
constexpr ssc::SenseCode kSenseInvalidRelease{ssc::kSenseIllegalRequest, 0x26, 0x04};

// A set of operation codes, looked up by code.
class Codes {
 public:
  // One flag for each value of a uint8_t, so has() needs no range check.
  constexpr Codes(std::initializer_list<uint8_t> codes) : member_{} {
    for (const uint8_t code : codes) member_[code] = true;
  }
  constexpr bool has(uint8_t code) const { return member_[code]; }

 private:
  std::array<bool, 256> member_;
};

// What any nexus may run under any reservation: the unit's description and its state.
constexpr Codes kAlwaysAllowed = {0x00, kRequestSense, kInquiry, 0x25, 0x4D, kReportLuns, 0xA3};
// The commands that read, which Write Exclusive reservations leave to everyone: READ, VERIFY,
// MODE SENSE, PRE-FETCH, and the SERVICE ACTION IN(16) commands (READ CAPACITY, GET LBA STATUS).
constexpr Codes kReads = {0x08, 0x1A, 0x28, 0x2F, 0x34, 0x5A, 0x88, 0x8F, 0x90, 0x9E, 0xA8, 0xAF};

void Conflict(ssc::LUMIVANE_SCSI_COMMAND& command) {
  command.m_ScsiStatus = ssc::kScsiReservationConflict;
  command.m_RequestStatus = ssc::kRequestBusy;
  command.m_DataTransferLength = 0;
}

// Adds a big-endian field at the end: the value 16 in 4 bytes appends 00 00 00 10.
void Append(std::vector<uint8_t>& answer, uint64_t value, size_t bytes) {
  const size_t at = answer.size();
  answer.resize(at + bytes);
  WriteBigEndian(answer, at, bytes, value);
}

// Completes GOOD with as much of `answer` as the allocation takes.
void AnswerCut(ssc::LUMIVANE_SCSI_COMMAND& command, const std::vector<uint8_t>& answer,
               uint32_t allocation) {
  // Length fields inside the answer still give the full size. READ KEYS with two registrants and
  // an allocation of 8 returns the header alone, whose length of 16 tells the initiator to ask
  // again with 24.
  const size_t length = std::min<size_t>(answer.size(), allocation);
  const size_t copied = ssc::CommandData(command).CopyIn(0, {answer.data(), length});
  ssc::CompleteGood(command, static_cast<uint32_t>(copied));
}

// Whether a registration's nexus covers the nexus: its own, or a port's on every target (the
// target left empty), or every port of an initiator (a name without ISID).
bool Covers(const Nexus& registered, const Nexus& nexus) {
  // The relation is one-way: what the first argument leaves out widens the match, what the second
  // leaves out does not.
  if (!registered.target.empty() && registered.target != nexus.target) return false;
  if (registered.initiator_port == nexus.initiator_port) return true;
  // The separator belongs to the prefix, so an initiator name does not cover a longer name that
  // merely begins with it.
  return registered.initiator_port.find(ssc::kIscsiPortSeparator) == std::string::npos &&
         nexus.initiator_port.starts_with(registered.initiator_port + ssc::kIscsiPortSeparator);
}

// A text of the store: "x" and its bytes in hexadecimal, so that names keep no blank.
std::string Hex(const std::string& text) {
  // An empty target becomes "x" alone, which KeepIn can still extract as a field; an empty text
  // would vanish between the blanks.
  return "x" + os::LowerHexText(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::optional<std::string> FromHex(const std::string& field) {
  // The marker and whole pairs of digits make an odd length: "x" is the empty text, "x6162" is
  // "ab", and "x616" is refused.
  if (field.empty() || field[0] != 'x' || field.size() % 2 == 0) return std::nullopt;
  std::string text;
  for (size_t i = 1; i < field.size(); i += 2) {
    const int high = os::HexDigitValue(field[i]), low = os::HexDigitValue(field[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    text += char(high << 4 | low);
  }
  return text;
}

}  // namespace

bool LunReservations::Arrived(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  // A unit nobody reserves or registers at has nothing to abort: its commands go unstamped.
  if (quiet_.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  // Numbering under the lock makes stamps rise in order of arrival. The first is 1, which leaves 0
  // to mean "no stamp".
  stamps_[&command] = ++arrivals_;
  stamped_.store(stamps_.size(), std::memory_order_release);
  return true;
}

// Screen takes the stamp itself, so this matters for a command that ends without passing through
// it. The table is keyed by address: a stamp left behind could be taken for that of a later
// command at the same address.
void LunReservations::Settled(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (stamped_.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  TakeStamp(command);
}

// Removes the stamp as it reads it, and gives 0 for a command that has none.
uint64_t LunReservations::TakeStamp(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  const auto found = stamps_.find(&command);
  if (found == stamps_.end()) return 0;
  const uint64_t stamp = found->second;
  stamps_.erase(found);
  stamped_.store(stamps_.size(), std::memory_order_release);
  return stamp;
}

// Owed once for each command that Screen marked as watched; without it a PREEMPT AND ABORT of that
// nexus keeps waiting. The entry goes at 0 because the wait in Screen looks for the nexus in
// running_, not at its count.
void LunReservations::Ran(const Nexus& nexus) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = running_.find(nexus);
  if (found != running_.end() && --found->second == 0) running_.erase(found);
  ended_.notify_all();
}

// An exact entry wins over a wider one, so a nexus with its own registration is judged by its own
// key even where a port-wide or initiator-wide registration also covers it.
LunReservations::Registrations::iterator LunReservations::Registration(const Nexus& nexus) {
  const auto exact = registrations_.find(nexus);
  if (exact != registrations_.end()) return exact;
  return std::find_if(registrations_.begin(), registrations_.end(),
                      [&](const auto& entry) { return Covers(entry.first, nexus); });
}

LunReservations::Registrations::const_iterator LunReservations::Registration(const Nexus& nexus) const {
  // The cast lets both overloads share one search, which changes nothing.
  return const_cast<LunReservations*>(this)->Registration(nexus);
}

// After a PREEMPT AND ABORT stamped 7, the preempted nexus's command stamped 5 is aborted and one
// stamped 9 is not. An unstamped command (0) is never counted as older.
bool LunReservations::Aborted(uint64_t stamp, const Nexus& nexus) const {
  const auto found = aborts_.find(nexus);
  return found != aborts_.end() && stamp != 0 && stamp < found->second;
}

void LunReservations::SessionStarted(const Nexus& nexus) {
  std::lock_guard<std::mutex> hold(lock_);
  live_.insert(nexus);
}

void LunReservations::SessionEnded(const Nexus& nexus) {
  std::lock_guard<std::mutex> hold(lock_);
  live_.erase(nexus);
  aborts_.erase(nexus);  // its tasks went with it
  // A standard reservation ends with its holder's session, while registrations and the persistent
  // reservation stay for the next one.
  if (standard_ == nexus) standard_.reset();
  // What a nexus that holds nothing was to be told goes with its session.
  if (Registration(nexus) == registrations_.end()) attentions_.erase(nexus);
  NoteQuiet();
}

// Ends the standard reservation but leaves registrations and the persistent reservation in place.
// Each nexus with a session learns of the reset through a unit attention.
void LunReservations::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  standard_.reset();
  for (const Nexus& nexus : live_) Queue(nexus, kAscReset, kAscqBusDeviceReset);
  NoteQuiet();
}

// Lets a caller skip Screen: on a quiet unit nothing could stop another command, but these six
// must be answered here. The list has to match the cases in ScreenLocked.
bool LunReservations::Concerns(const ssc::LUMIVANE_SCSI_COMMAND& command) const {
  if (!quiet_.load(std::memory_order_acquire)) return true;
  const uint8_t code = command.m_Cdb[0];
  return code == kReserve6 || code == kRelease6 || code == kReserve10 || code == kRelease10 ||
         code == kReserveIn || code == kReserveOut;
}

// True means the command has been completed here and must not run. False lets it go on, and
// *watched then says whether Ran is owed when it ends.
bool LunReservations::Screen(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, bool* watched) {
  std::unique_lock<std::mutex> hold(lock_);
  if (watched != nullptr) *watched = false;
  // Taken before the first return, so that no path leaves the stamp in the table.
  const uint64_t stamp = TakeStamp(command);
  if (!live_.contains(nexus)) return false;
  // Tested ahead of the unit attentions, so that an aborted command does not use one up.
  if (Aborted(stamp, nexus)) {
    command.m_ScsiStatus = ssc::kScsiTaskAborted;
    command.m_RequestStatus = ssc::kRequestError;
    command.m_DataTransferLength = 0;
    return true;
  }
  std::vector<Nexus> preempted;
  const bool answered = ScreenLocked(command, nexus, stamp, &preempted);
  NoteQuiet();
  if (!answered && watched != nullptr) {
    // Counted under the same hold of the lock as the judgement, so a PREEMPT AND ABORT cannot come
    // between the two and miss this command.
    ++running_[nexus];
    *watched = true;
  }
  // PREEMPT AND ABORT answers once the tasks of the nexuses it preempted that already run have
  // ended; those not yet begun are aborted when they come (their stamps are older).
  ended_.wait(hold, [&] {
    // For other commands the list is empty and the wait returns at once. While it does wait, the
    // lock is released, so Ran can get in and count down.
    return std::none_of(preempted.begin(), preempted.end(), [&](const Nexus& gone) {
      return std::any_of(running_.begin(), running_.end(),
                         [&](const auto& entry) { return Covers(gone, entry.first); });
    });
  });
  return answered;
}

// To be called under the lock after a change to any of these tables, or Arrived and Concerns go by
// an old answer. An entry in aborts_ stays until its session ends, so the unit is not quiet before
// then.
void LunReservations::NoteQuiet() {
  // A queue that has been emptied keeps its entry in the map, so the queues themselves are looked
  // into.
  const bool waiting = std::any_of(attentions_.begin(), attentions_.end(),
                                   [](const auto& entry) { return !entry.second.empty(); });
  quiet_.store(!waiting && registrations_.empty() && !persistent_ && !standard_ && aborts_.empty(),
               std::memory_order_release);
}

void LunReservations::Queue(const Nexus& nexus, uint8_t asc, uint8_t ascq) {
  auto& queued = attentions_[nexus];
  // A condition already waiting for the nexus is not queued twice: two changes of the same kind
  // are told once.
  if (std::find(queued.begin(), queued.end(), std::make_pair(asc, ascq)) == queued.end()) {
    queued.emplace_back(asc, ascq);
  }
}

void LunReservations::TellRegistrants(uint8_t asc, uint8_t ascq, const Nexus& except) {
  for (const Nexus& registered : registration_order_) TellCovered(registered, asc, ascq, except);
}

void LunReservations::TellCovered(const Nexus& registered, uint8_t asc, uint8_t ascq, const Nexus& except) {
  // A registration of one nexus is told even without a session (it sees it at its next); one
  // of a port on every target, or of an initiator, through each of its sessions.
  const bool one_nexus = !registered.target.empty() && registered.initiator_port.find(ssc::kIscsiPortSeparator) != std::string::npos;
  if (one_nexus) {
    if (registered != except) Queue(registered, asc, ascq);
    return;
  }
  for (const Nexus& nexus : live_) {
    if (nexus != except && Covers(registered, nexus)) Queue(nexus, asc, ascq);
  }
}

// Tells one attention per command, oldest first: with two queued, the next two ordinary commands
// end in UNIT ATTENTION and the third goes on. INQUIRY, REPORT LUNS and REQUEST SENSE pass and
// leave the queue as it is. False means the command has been completed.
bool LunReservations::PassesUnitAttention(ssc::LUMIVANE_SCSI_COMMAND& command,
                                         const Nexus& nexus) {
  const auto found = attentions_.find(nexus);
  if (found == attentions_.end() || found->second.empty()) return true;
  const uint8_t code = command.m_Cdb[0];
  if (code == kInquiry || code == kReportLuns || code == kRequestSense) return true;
  const auto [asc, ascq] = found->second.front();
  found->second.pop_front();
  ssc::CompleteWithSense(command, {ssc::kSenseUnitAttention, asc, ascq});
  return false;
}

bool LunReservations::Holds(const Nexus& nexus) const {
  if (!persistent_) return false;
  // Under an All Registrants type the stored holder does not count: being registered is enough.
  if (ssc::IsAllRegistrantsType(persistent_->type)) return Registration(nexus) != registrations_.end();
  return Covers(persistent_->holder, nexus);
}

// Needs a persistent reservation in place, since persistent_ is read without a test. Under a Write
// Exclusive type an unregistered nexus's READ(10), 0x28, passes and its WRITE(10), 0x2A, does not.
bool LunReservations::Allowed(const ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) const {
  const uint8_t code = command.m_Cdb[0];
  if (kAlwaysAllowed.has(code)) return true;
  // kReads admits code 0x9E under Write Exclusive types alone; this lets READ CAPACITY(16) pass
  // under every type, as 0x25, READ CAPACITY(10), does.
  if (code == kServiceActionIn16 && (command.m_Cdb[1] & 0x1F) == kReadCapacity16) return true;
  if (ssc::KeepsUnregisteredOut(persistent_->type) && Registration(nexus) != registrations_.end()) return true;
  return ssc::IsWriteExclusiveType(persistent_->type) && kReads.has(code);
}

bool LunReservations::ScreenLocked(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t stamp,
                                   std::vector<Nexus>* preempted) {
  // Comes first, so that a reservation command refused with a unit attention has changed nothing
  // yet.
  if (!PassesUnitAttention(command, nexus)) return true;
  const uint8_t code = command.m_Cdb[0];
  switch (code) {
    case kReserve6:
    case kReserve10:
      StandardReserve(command, nexus);
      return true;
    case kRelease6:
    case kRelease10:
      StandardRelease(command, nexus);
      return true;
    case kReserveIn:
    case kReserveOut:
      // A standard reservation keeps every persistent reservation command out.
      if (standard_) {
        Conflict(command);
      } else if (code == kReserveIn) {
        ReserveIn(command);
      } else {
        ReserveOut(command, nexus, stamp, preempted);
        // Runs still under the lock, so the file is dealt with before another command is judged. A
        // refused command gets here too, and the same state is then written again.
        Persist();
      }
      return true;
    default:
      break;
  }
  // Unlike a Write Exclusive persistent reservation, a standard one keeps other nexuses from
  // reading too: kReads is not consulted.
  if (standard_ && *standard_ != nexus && !kAlwaysAllowed.has(code)) {
    Conflict(command);
    return true;
  }
  if (persistent_ && !Holds(nexus) && !Allowed(command, nexus)) {
    Conflict(command);
    return true;
  }
  return false;
}

void LunReservations::StandardReserve(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) {
  const bool ten = command.m_Cdb[0] == kReserve10;
  if (command.m_Cdb[1] & 0x01) {  // the obsolete extent reservation
    const ssc::FieldPointer field{1, 0};
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
  }
  if (ten && (command.m_Cdb[1] & 0x10)) {  // a third-party reservation
    const ssc::FieldPointer field{1, 4};
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
  }
  // Registrations and persistent reservations keep standard reservations out.
  if (!registrations_.empty() || persistent_ || (standard_ && *standard_ != nexus)) {
    return Conflict(command);
  }
  // Also reached when the nexus already holds the reservation. Repeats are not counted, so one
  // RELEASE ends it.
  standard_ = nexus;
  ssc::CompleteGood(command, 0);
}

void LunReservations::StandardRelease(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) {
  if (command.m_Cdb[1] & 0x01) {
    const ssc::FieldPointer field{1, 0};
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
  }
  // One who holds nothing releases nothing, and is told GOOD.
  if (standard_ == nexus) standard_.reset();
  ssc::CompleteGood(command, 0);
}

void LunReservations::ReserveIn(ssc::LUMIVANE_SCSI_COMMAND& command) {
  const std::span<const uint8_t> cdb(command.m_Cdb, 10);
  const uint32_t allocation = uint32_t(ReadBigEndian(cdb, 7, 2));
  std::vector<uint8_t> answer;
  switch (command.m_Cdb[1] & 0x1F) {
    case kReadKeys:
      // The header is the generation and the length of what follows, 16 for two keys; the keys
      // come in order of registration.
      Append(answer, generation_, 4);
      Append(answer, 8 * registration_order_.size(), 4);
      for (const Nexus& nexus : registration_order_) Append(answer, registrations_.at(nexus), 8);
      break;
    case kReadReservation:
      Append(answer, generation_, 4);
      if (!persistent_) {
        Append(answer, 0, 4);
        break;
      }
      // The 16 bytes after the header make 24 in all. Under a single-holder type the holder must
      // be in registrations_, because at() throws for a missing entry.
      Append(answer, 16, 4);
      // A reservation every registrant holds has no one key.
      Append(answer, ssc::IsAllRegistrantsType(persistent_->type) ? 0 : registrations_.at(persistent_->holder), 8);
      answer.resize(24, 0);
      // Scope in the upper half, type in the lower: scope 0 and type 5 give 0x05.
      answer[21] = uint8_t(persistent_->scope << 4 | persistent_->type);
      break;
    case kReportCapabilities:
      answer = ssc::ReportCapabilitiesAnswer(ssc::kEveryRegistrationCapability, through_power_loss_);
      break;
    case kReadFullStatus:
      Append(answer, generation_, 4);
      // Holds the place of the length, which is filled in after the loop once the size of all
      // descriptors is known.
      Append(answer, 0, 4);
      for (const Nexus& nexus : registration_order_) {
        const bool holder = Holds(nexus);
        // Where this descriptor starts, kept because appending moves the end and the flag below
        // goes into its byte 12.
        const size_t descriptor = answer.size();
        ssc::AppendFullStatusDescriptor(answer, registrations_.at(nexus), holder,
                                        holder ? persistent_->scope : 0,
                                        holder ? persistent_->type : 0, 0, nexus.initiator_port);
        if (nexus.target.empty()) answer[descriptor + 12] |= 0x02;  // ALL_TG_PT
      }
      WriteBigEndian(answer, 4, 4, answer.size() - 8);
      break;
    default: {
      const ssc::FieldPointer field{1, -1};
      return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
    }
  }
  AnswerCut(command, answer, allocation);
}

// Takes the nexus by value: Register passes the key inside the map entry that is erased here, and
// a reference to it would dangle in the lines after.
void LunReservations::Unregister(const Nexus registered) {
  const bool held = persistent_ && (ssc::IsAllRegistrantsType(persistent_->type) || persistent_->holder == registered);
  registrations_.erase(registered);
  std::erase(registration_order_, registered);
  // A single-holder reservation ends with its holder's registration, an All Registrants one with
  // the last registration. With three registrants under the latter, the first two may leave and it
  // stands.
  if (!held || (ssc::IsAllRegistrantsType(persistent_->type) && !registrations_.empty())) return;
  const uint8_t type = persistent_->type;
  persistent_.reset();
  if (ssc::KeepsUnregisteredOut(type)) TellRegistrants(kAscReservations, kAscqReservationsReleased, registered);
}

// A null key matches every registration. The reservation itself is not touched, so a caller that
// removes its holder must end it or give it a new holder.
std::vector<Nexus> LunReservations::RemoveRegistrations(const uint64_t* key, const Nexus& issuer,
                                                        bool keep_issuer, uint8_t ascq) {
  std::vector<Nexus> removed;
  // Collects first and erases afterwards, because erasing from registration_order_ would
  // invalidate this loop.
  for (const Nexus& registered : registration_order_) {
    if (key != nullptr && registrations_.at(registered) != *key) continue;
    if (keep_issuer && Covers(registered, issuer)) continue;
    removed.push_back(registered);
  }
  for (const Nexus& registered : removed) {
    registrations_.erase(registered);
    std::erase(registration_order_, registered);
    TellCovered(registered, kAscReservations, ascq, issuer);
  }
  return removed;
}

void LunReservations::ReserveOut(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t stamp,
                                 std::vector<Nexus>* preempted) {
  const std::span<const uint8_t> cdb(command.m_Cdb, 10);
  const uint8_t action = command.m_Cdb[1] & 0x1F;
  const uint64_t list_length = ReadBigEndian(cdb, 5, 4);
  // Only REGISTER's TransportIDs and REGISTER AND MOVE's make a list longer than 24 bytes.
  const bool longer = action == kRegister || action == kRegisterAndMove;
  // Checked before the buffer is allocated, since the CDB's four length bytes could ask for almost
  // 4 GiB.
  if (list_length < kParameterListLength || list_length > kLongestParameterList ||
      (!longer && list_length != kParameterListLength)) {
    return ssc::CompleteWithSense(command, ssc::kSenseParameterListLengthError);
  }
  std::vector<uint8_t> list(list_length);
  if (ssc::CommandData(command).CopyOut(0, list) != list_length) {
    return ssc::CompleteWithSense(command, ssc::kSenseParameterListLengthError);
  }
  const uint64_t key = ReadBigEndian(list, 0, 8);
  const uint64_t service_key = ReadBigEndian(list, 8, 8);
  const auto registered = Registration(nexus);
  const bool is_registered = registered != registrations_.end();
  if (action != kRegisterAndIgnore) {
    // A registered nexus must give its own key. An unregistered one may only REGISTER, and with
    // key 0: its RESERVE, or its REGISTER with key 5, is a conflict. Past this point every action
    // but the two REGISTER forms has a registration to work with.
    if (is_registered ? registered->second != key : action != kRegister || key != 0) {
      return Conflict(command);
    }
  }
  if (action > kRegisterAndMove) {
    const ssc::FieldPointer field{1, -1};
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
  }
  // Leaves before the flags are read, because in this list byte 20 begins the TransportID's
  // length.
  if (action == kRegisterAndMove) return RegisterAndMove(command, nexus, list);
  const uint8_t flags = list[20];
  // TransportIDs follow a REGISTER's list only with SPEC_I_PT, which no other action takes.
  const bool specified = (flags & kSpecifyInitiatorPorts) != 0;
  if ((specified && action != kRegister) || (!specified && list_length != kParameterListLength)) {
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList);
  }
  const uint8_t type = command.m_Cdb[2] & 0x0F;
  const uint8_t scope = command.m_Cdb[2] >> 4;
  const auto refuse_type = [&] {
    const ssc::FieldPointer field{2, -1};
    ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
  };
  switch (action) {
    case kRegister:
    case kRegisterAndIgnore:
      return Register(command, nexus, service_key, (flags & kAllTargetPorts) != 0, list, is_registered);
    case kReserve:
      if (!ssc::IsReservationType(type) || scope != 0) return refuse_type();
      if (!persistent_) {
        // Stores the registration's own form, which may be wider than the nexus, so that
        // registrations_.at(holder) finds it later.
        persistent_ = Held{registered->first, type, scope};
        return ssc::CompleteGood(command, 0);
      }
      // The holder may repeat its RESERVE with the same type and scope and gets GOOD; to change
      // either it has to release first or preempt.
      if (!Holds(nexus) || persistent_->type != type || persistent_->scope != scope) {
        return Conflict(command);
      }
      return ssc::CompleteGood(command, 0);
    case kRelease:
      if (!persistent_ || !Holds(nexus)) return ssc::CompleteGood(command, 0);
      if (persistent_->type != type || persistent_->scope != scope) {
        return ssc::CompleteWithSense(command, kSenseInvalidRelease);
      }
      // The type is needed here, so the reservation is reset only afterwards. The issuer is left
      // out of the telling.
      if (ssc::KeepsUnregisteredOut(persistent_->type)) {
        TellRegistrants(kAscReservations, kAscqReservationsReleased, nexus);
      }
      persistent_.reset();
      return ssc::CompleteGood(command, 0);
    case kClear:
      persistent_.reset();
      // With no key and the issuer not kept, this removes every registration; the issuer's goes
      // too, but the issuer is not told.
      RemoveRegistrations(nullptr, nexus, false, kAscqReservationsPreempted);
      ++generation_;
      return ssc::CompleteGood(command, 0);
    case kPreempt:
    case kPreemptAndAbort:
      // A plain PREEMPT passes 0, which makes Preempt skip the aborts.
      return Preempt(command, nexus, service_key, action == kPreemptAndAbort ? stamp : 0, preempted);
  }
}

void LunReservations::Register(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t service_key,
                               bool all_targets, std::span<const uint8_t> list, bool registered) {
  const bool specified = (list[20] & kSpecifyInitiatorPorts) != 0;
  // The ports a SPEC_I_PT list names, each on this target or on every one: none may be
  // registered already, and the issuer registers with them.
  std::vector<Nexus> named;
  if (specified) {
    // The size is tested before the length at byte 24 is read. That length must cover exactly the
    // rest: a 76-byte list has to give 48.
    if (registered || service_key == 0 || list.size() < kParameterListLength + 4 ||
        ReadBigEndian(list, kParameterListLength, 4) != list.size() - kParameterListLength - 4) {
      return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList);
    }
    const auto ports = ssc::ReadIscsiTransportIds(list, kParameterListLength + 4, list.size());
    if (!ports) return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList);
    for (const std::string& port : *ports) {
      const Nexus entry{port, all_targets ? std::string() : nexus.target};
      if (Covers(entry, nexus)) continue;  // the issuer itself
      if (Registration(entry) != registrations_.end()) return Conflict(command);
      named.push_back(entry);
    }
  }
  // The refusals all lie above this line, so a refused REGISTER leaves the state as it was.
  through_power_loss_ = (list[20] & kThroughPowerLoss) != 0;
  const auto found = Registration(nexus);
  // Key 0 unregisters; for a nexus that is not registered it changes no registration and still
  // ends GOOD. named is empty then, because a list of ports with key 0 was refused above.
  if (service_key == 0) {
    if (found != registrations_.end()) Unregister(found->first);
  } else if (found != registrations_.end()) {
    found->second = service_key;  // a holder that changes its key stays the holder
  } else {
    named.insert(named.begin(), Nexus{nexus.initiator_port, all_targets ? std::string() : nexus.target});
  }
  for (const Nexus& entry : named) {
    // A port listed twice is inserted once, and registration_order_ has to name each key of
    // registrations_ exactly once.
    if (registrations_.emplace(entry, service_key).second) registration_order_.push_back(entry);
  }
  ++generation_;
  ssc::CompleteGood(command, 0);
}

void LunReservations::RegisterAndMove(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus,
                                      std::span<const uint8_t> list) {
  // Only the holder of a reservation of one holder moves it.
  if (!persistent_ || ssc::IsAllRegistrantsType(persistent_->type) || !Holds(nexus)) return Conflict(command);
  const uint64_t service_key = ReadBigEndian(list, 8, 8);
  const uint64_t id_length = ReadBigEndian(list, 20, 4);
  // The subtraction cannot wrap, because ReserveOut takes no list shorter than 24 bytes. It also
  // bounds the end passed to ReadIscsiTransportIds.
  if (id_length > list.size() - kParameterListLength) {
    return ssc::CompleteWithSense(command, ssc::kSenseParameterListLengthError);
  }
  const auto ports = ssc::ReadIscsiTransportIds(list, kParameterListLength, kParameterListLength + size_t(id_length));
  // The destination must be exactly one port, with its ISID: a bare initiator name would stand for
  // several.
  if (service_key == 0 || !ports || ports->size() != 1 || (*ports)[0].find(ssc::kIscsiPortSeparator) == std::string::npos) {
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList);
  }
  // The image's targets all stand for one target port: the nexus moved to is the port named
  // on the issuer's target.
  const Nexus destination{(*ports)[0], nexus.target};
  if (Covers(persistent_->holder, destination)) {
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList);
  }
  // A copy, since persistent_->holder is overwritten before the issuer may be unregistered.
  const Nexus issuer = persistent_->holder;
  const auto found = Registration(destination);
  // A destination already registered, perhaps through a wider registration, takes the new key and
  // holds in that registration's form.
  if (found != registrations_.end()) {
    found->second = service_key;
    persistent_->holder = found->first;
  } else {
    registrations_[destination] = service_key;
    registration_order_.push_back(destination);
    persistent_->holder = destination;
  }
  if (list[17] & kMoveUnregister) {
    // Erased only after the holder has changed, so the reservation goes on under the destination.
    registrations_.erase(issuer);
    std::erase(registration_order_, issuer);
  }
  through_power_loss_ = (list[17] & kThroughPowerLoss) != 0;
  ++generation_;
  ssc::CompleteGood(command, 0);
}

void LunReservations::Preempt(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus, uint64_t key,
                              uint64_t abort_stamp, std::vector<Nexus>* preempted) {
  const uint8_t type = command.m_Cdb[2] & 0x0F;
  const uint8_t scope = command.m_Cdb[2] >> 4;
  const bool all_registrants = persistent_ && ssc::IsAllRegistrantsType(persistent_->type);
  // Key 0 has a meaning only under an All Registrants reservation, where it takes the reservation
  // from all the others.
  if (persistent_ && !all_registrants && key == 0) {
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList);
  }
  // Under a reservation the key takes, the issuer takes it with the CDB's type: the holder's
  // key under the single-holder types, 0 under the All Registrants ones.
  const bool takes = persistent_ && (all_registrants ? key == 0
                                                     : registrations_.at(persistent_->holder) == key);
  if (takes && (!ssc::IsReservationType(type) || scope != 0)) {
    const ssc::FieldPointer field{2, -1};
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
  }
  std::vector<Nexus> removed;
  if (!takes) {
    removed = RemoveRegistrations(&key, nexus, true, kAscqRegistrationsPreempted);
    // No registration but the issuer's has the key, so nothing has been removed and the generation
    // stays.
    if (removed.empty()) return Conflict(command);
  } else {
    const Held before = *persistent_;
    removed = RemoveRegistrations(all_registrants ? nullptr : &key, nexus, true, kAscqRegistrationsPreempted);
    // The lookup succeeds because the issuer was kept in the removal above.
    persistent_ = Held{Registration(nexus)->first, type, scope};
    // Those removed have been told already; this tells the registrants that remain that the
    // reservation they knew is gone.
    if (before.type != type || before.scope != scope) {
      TellRegistrants(kAscReservations, kAscqReservationsReleased, nexus);
    }
  }
  ++generation_;
  if (abort_stamp != 0) {
    // Every task that came before this command from a nexus it preempted is aborted; Screen
    // waits for those already running before the GOOD goes out.
    for (const Nexus& live : live_) {
      // A removed registration may cover several sessions, so the abort is noted for each live
      // nexus it covers.
      const bool gone = std::any_of(removed.begin(), removed.end(),
                                    [&](const Nexus& registered) { return Covers(registered, live); });
      // A missing entry starts at 0, and the larger stamp is kept, so an earlier, wider abort is
      // never narrowed.
      if (gone) aborts_[live] = std::max(aborts_[live], abort_stamp);
    }
    *preempted = std::move(removed);
  }
  ssc::CompleteGood(command, 0);
}

os::ErrorCode LunReservations::KeepIn(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  // Remembered even when there is no file yet, so that Persist can create it; a missing file is an
  // empty state, not an error.
  store_ = path;
  std::ifstream in(path);
  if (!in) return os::kErrorSuccess;
  std::string line;
  if (!std::getline(in, line) || line != kStoreForm) return os::kErrorFileCorrupt;
  // Read into locals and moved over only at the end: a corrupt file leaves the present state
  // unchanged.
  Registrations read;
  std::vector<Nexus> order;
  std::optional<Held> held;
  uint32_t generation = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, port, target;
    if (!(fields >> kind)) continue;
    // When the number cannot be read, no later test matches the kind either, and the line ends as
    // corrupt.
    if (kind == "generation" && fields >> generation) continue;
    uint64_t key = 0;
    unsigned type = 0, scope = 0;
    if (kind == "registration" && fields >> std::hex >> key >> port >> target) {
      const auto p = FromHex(port), t = FromHex(target);
      if (!p || !t) return os::kErrorFileCorrupt;
      // For a registration listed twice the first key counts, and the order names it once.
      if (read.emplace(Nexus{*p, *t}, key).second) order.push_back(Nexus{*p, *t});
      continue;
    }
    if (kind == "reservation" && fields >> type >> scope >> port >> target) {
      const auto p = FromHex(port), t = FromHex(target);
      if (!p || !t || !ssc::IsReservationType(type)) return os::kErrorFileCorrupt;
      held = Held{Nexus{*p, *t}, uint8_t(type), uint8_t(scope)};
      continue;
    }
    return os::kErrorFileCorrupt;
  }
  // A reservation of one holder needs its holder's registration.
  if (held && !ssc::IsAllRegistrantsType(held->type) && !read.contains(held->holder)) return os::kErrorFileCorrupt;
  registrations_ = std::move(read);
  registration_order_ = std::move(order);
  persistent_ = held;
  generation_ = generation;
  // Persist leaves a file only while this flag is set, so a file that was found means it was set
  // when written.
  through_power_loss_ = true;
  NoteQuiet();
  return os::kErrorSuccess;
}

void LunReservations::Persist() {
  if (store_.empty()) return;
  // Without the flag the state must not outlast the process, so an earlier file is removed rather
  // than left to be read at the next start.
  if (!through_power_loss_) {
    std::error_code ignored;
    std::filesystem::remove(store_, ignored);
    return;
  }
  std::ostringstream out;
  out << kStoreForm << "\ngeneration " << generation_ << "\n";
  for (const Nexus& registered : registration_order_) {
    // Keys are written in hexadecimal, as KeepIn reads them; std::dec is needed because the base
    // stays set on the stream.
    out << "registration " << std::hex << registrations_.at(registered) << std::dec << " "
        << Hex(registered.initiator_port) << " " << Hex(registered.target) << "\n";
  }
  if (persistent_) {
    // The casts make the uint8_t values print as numbers; as they are, the stream would write them
    // as characters.
    out << "reservation " << unsigned(persistent_->type) << " " << unsigned(persistent_->scope) << " "
        << Hex(persistent_->holder.initiator_port) << " " << Hex(persistent_->holder.target) << "\n";
  }
  // A state that cannot be written stays in memory: the next change writes it again.
  os::ReplaceFileContent(store_, out.str());
}

}  // namespace image_device
