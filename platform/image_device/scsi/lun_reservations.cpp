#include "platform/image_device/scsi/lun_reservations.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "platform/image_device/scsi/block_cdb.h"
#include "platform/storage_service/plugin_api/command_data.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/reservation_answers.h"

namespace image_device {
namespace {

constexpr uint8_t kRequestSense = 0x03, kInquiry = 0x12, kReportLuns = 0xA0;
constexpr uint8_t kReserve6 = 0x16, kRelease6 = 0x17, kReserve10 = 0x56, kRelease10 = 0x57;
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
                  kPreemptAndAbort = 5, kRegisterAndIgnore = 6;
constexpr size_t kParameterListLength = 24;
constexpr uint8_t kUnsupportedFlags = 0x08 | 0x04 | 0x01;

constexpr ssc::SenseCode kSenseInvalidRelease{ssc::kSenseIllegalRequest, 0x26, 0x04};

// A set of operation codes, looked up by code.
class Codes {
 public:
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

void Append(std::vector<uint8_t>& answer, uint64_t value, size_t bytes) {
  const size_t at = answer.size();
  answer.resize(at + bytes);
  WriteBigEndian(answer, at, bytes, value);
}

// Completes GOOD with as much of `answer` as the allocation takes.
void AnswerCut(ssc::LUMIVANE_SCSI_COMMAND& command, const std::vector<uint8_t>& answer,
               uint32_t allocation) {
  const size_t length = std::min<size_t>(answer.size(), allocation);
  const size_t copied = ssc::CommandData(command).CopyIn(0, {answer.data(), length});
  ssc::CompleteGood(command, static_cast<uint32_t>(copied));
}

}  // namespace

void LunReservations::SessionStarted(const Nexus& nexus) {
  std::lock_guard<std::mutex> hold(lock_);
  live_.insert(nexus);
}

void LunReservations::SessionEnded(const Nexus& nexus) {
  std::lock_guard<std::mutex> hold(lock_);
  live_.erase(nexus);
  if (standard_ == nexus) standard_.reset();
  // What a nexus that holds nothing was to be told goes with its session.
  if (!registrations_.contains(nexus)) attentions_.erase(nexus);
  NoteQuiet();
}

void LunReservations::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  standard_.reset();
  for (const Nexus& nexus : live_) Queue(nexus, kAscReset, kAscqBusDeviceReset);
  NoteQuiet();
}

bool LunReservations::Concerns(const ssc::LUMIVANE_SCSI_COMMAND& command) const {
  if (!quiet_.load(std::memory_order_acquire)) return true;
  const uint8_t code = command.m_Cdb[0];
  return code == kReserve6 || code == kRelease6 || code == kReserve10 || code == kRelease10 ||
         code == kReserveIn || code == kReserveOut;
}

bool LunReservations::Screen(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!live_.contains(nexus)) return false;
  const bool answered = ScreenLocked(command, nexus);
  NoteQuiet();
  return answered;
}

void LunReservations::NoteQuiet() {
  const bool waiting = std::any_of(attentions_.begin(), attentions_.end(),
                                   [](const auto& entry) { return !entry.second.empty(); });
  quiet_.store(!waiting && registrations_.empty() && !persistent_ && !standard_,
               std::memory_order_release);
}

void LunReservations::Queue(const Nexus& nexus, uint8_t asc, uint8_t ascq) {
  auto& queued = attentions_[nexus];
  if (std::find(queued.begin(), queued.end(), std::make_pair(asc, ascq)) == queued.end()) {
    queued.emplace_back(asc, ascq);
  }
}

void LunReservations::TellRegistrants(uint8_t asc, uint8_t ascq, const Nexus& except) {
  for (const Nexus& nexus : registration_order_) {
    if (nexus != except) Queue(nexus, asc, ascq);
  }
}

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
  if (ssc::IsAllRegistrantsType(persistent_->type)) return registrations_.contains(nexus);
  return persistent_->holder == nexus;
}

bool LunReservations::Allowed(const ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) const {
  const uint8_t code = command.m_Cdb[0];
  if (kAlwaysAllowed.has(code)) return true;
  if (code == kServiceActionIn16 && (command.m_Cdb[1] & 0x1F) == kReadCapacity16) return true;
  if (ssc::KeepsUnregisteredOut(persistent_->type) && registrations_.contains(nexus)) return true;
  return ssc::IsWriteExclusiveType(persistent_->type) && kReads.has(code);
}

bool LunReservations::ScreenLocked(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) {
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
        ReserveOut(command, nexus);
      }
      return true;
    default:
      break;
  }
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
      Append(answer, 16, 4);
      // A reservation every registrant holds has no one key.
      Append(answer, ssc::IsAllRegistrantsType(persistent_->type) ? 0 : registrations_.at(persistent_->holder), 8);
      answer.resize(24, 0);
      answer[21] = uint8_t(persistent_->scope << 4 | persistent_->type);
      break;
    case kReportCapabilities:
      answer = ssc::ReportCapabilitiesAnswer();
      break;
    case kReadFullStatus:
      Append(answer, generation_, 4);
      Append(answer, 0, 4);
      for (const Nexus& nexus : registration_order_) {
        const bool holder = Holds(nexus);
        ssc::AppendFullStatusDescriptor(answer, registrations_.at(nexus), holder,
                                        holder ? persistent_->scope : 0,
                                        holder ? persistent_->type : 0, 0, nexus.initiator_port);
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

void LunReservations::Unregister(const Nexus& nexus) {
  const bool held = Holds(nexus);
  registrations_.erase(nexus);
  std::erase(registration_order_, nexus);
  if (!held || (ssc::IsAllRegistrantsType(persistent_->type) && !registrations_.empty())) return;
  const uint8_t type = persistent_->type;
  persistent_.reset();
  if (ssc::KeepsUnregisteredOut(type)) TellRegistrants(kAscReservations, kAscqReservationsReleased, nexus);
}

bool LunReservations::RemoveRegistrations(const uint64_t* key, const Nexus& issuer,
                                          bool keep_issuer, uint8_t ascq) {
  std::vector<Nexus> removed;
  for (const Nexus& nexus : registration_order_) {
    if (key != nullptr && registrations_.at(nexus) != *key) continue;
    if (keep_issuer && nexus == issuer) continue;
    removed.push_back(nexus);
  }
  for (const Nexus& nexus : removed) {
    registrations_.erase(nexus);
    std::erase(registration_order_, nexus);
    if (nexus != issuer) Queue(nexus, kAscReservations, ascq);
  }
  return !removed.empty();
}

void LunReservations::ReserveOut(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus) {
  const std::span<const uint8_t> cdb(command.m_Cdb, 10);
  std::vector<uint8_t> list(kParameterListLength);
  const uint64_t list_length = ReadBigEndian(cdb, 5, 4);
  if (list_length != kParameterListLength ||
      ssc::CommandData(command).CopyOut(0, list) != kParameterListLength) {
    return ssc::CompleteWithSense(command, ssc::kSenseParameterListLengthError);
  }
  if (list[20] & kUnsupportedFlags) {
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInParameterList);
  }
  const uint8_t action = command.m_Cdb[1] & 0x1F;
  const uint64_t key = ReadBigEndian(list, 0, 8);
  const uint64_t service_key = ReadBigEndian(list, 8, 8);
  const auto registered = registrations_.find(nexus);
  if (action != kRegisterAndIgnore) {
    if (registered != registrations_.end() ? registered->second != key
                                           : action != kRegister || key != 0) {
      return Conflict(command);
    }
  }
  if (action > kRegisterAndIgnore) {
    const ssc::FieldPointer field{1, -1};
    return ssc::CompleteWithSense(command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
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
      if (service_key == 0) {
        if (registered != registrations_.end()) Unregister(nexus);
      } else if (registered != registrations_.end()) {
        registered->second = service_key;  // a holder that changes its key stays the holder
      } else {
        registrations_[nexus] = service_key;
        registration_order_.push_back(nexus);
      }
      ++generation_;
      return ssc::CompleteGood(command, 0);
    case kReserve:
      if (!ssc::IsReservationType(type) || scope != 0) return refuse_type();
      if (!persistent_) {
        persistent_ = Held{nexus, type, scope};
        return ssc::CompleteGood(command, 0);
      }
      if (!Holds(nexus) || persistent_->type != type || persistent_->scope != scope) {
        return Conflict(command);
      }
      return ssc::CompleteGood(command, 0);
    case kRelease:
      if (!persistent_ || !Holds(nexus)) return ssc::CompleteGood(command, 0);
      if (persistent_->type != type || persistent_->scope != scope) {
        return ssc::CompleteWithSense(command, kSenseInvalidRelease);
      }
      if (ssc::KeepsUnregisteredOut(persistent_->type)) {
        TellRegistrants(kAscReservations, kAscqReservationsReleased, nexus);
      }
      persistent_.reset();
      return ssc::CompleteGood(command, 0);
    case kClear:
      persistent_.reset();
      RemoveRegistrations(nullptr, nexus, false, kAscqReservationsPreempted);
      ++generation_;
      return ssc::CompleteGood(command, 0);
    case kPreempt:
    case kPreemptAndAbort:
      // The tasks of the nexuses preempted are not aborted: the image runs each command to its
      // end as it comes.
      return Preempt(command, nexus, service_key);
  }
}

void LunReservations::Preempt(ssc::LUMIVANE_SCSI_COMMAND& command, const Nexus& nexus,
                              uint64_t key) {
  const uint8_t type = command.m_Cdb[2] & 0x0F;
  const uint8_t scope = command.m_Cdb[2] >> 4;
  const bool all_registrants = persistent_ && ssc::IsAllRegistrantsType(persistent_->type);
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
  if (!takes) {
    if (!RemoveRegistrations(&key, nexus, true, kAscqRegistrationsPreempted)) return Conflict(command);
    ++generation_;
    return ssc::CompleteGood(command, 0);
  }
  const Held before = *persistent_;
  RemoveRegistrations(all_registrants ? nullptr : &key, nexus, true, kAscqRegistrationsPreempted);
  persistent_ = Held{nexus, type, scope};
  if (before.type != type || before.scope != scope) {
    TellRegistrants(kAscReservations, kAscqReservationsReleased, nexus);
  }
  ++generation_;
  ssc::CompleteGood(command, 0);
}

}  // namespace image_device
