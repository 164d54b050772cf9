// PERSISTENT RESERVE IN: READ KEYS, READ RESERVATION, REPORT CAPABILITIES and READ FULL STATUS.
// Each answer is made whole and then cut at the allocation length, never reaching past the
// command's buffer.
#include <cinttypes>
#include <cstring>
#include <vector>

#include "mirror_plugin/reservations/command_answers.h"
#include "mirror_plugin/reservations/res_lun_reservation.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/reservation_answers.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

// The answers' layout.
constexpr uint32_t kHeaderLength = 8;  // PRgeneration (0-3), ADDITIONAL LENGTH (4-7)
constexpr uint32_t kKeyLength = 8;
constexpr uint32_t kReservationDescriptorLength = 16;
constexpr uint32_t kScopeTypeOffset = 21;
constexpr uint8_t kReadKeys = 0, kReadReservation = 1, kReportCapabilities = 2,
                  kReadFullStatus = 3;

// Grows the answer by `bytes` and writes the value there most significant byte first, so the order
// of the calls is the layout on the wire.
void Append(std::vector<uint8_t>& answer, uint64_t value, int bytes) {
  const size_t at = answer.size();
  answer.resize(at + size_t(bytes));
  PutBigEndian(answer.data() + at, value, bytes);
}

// Copies as much of `answer` as the allocation takes and answers GOOD with that length.
void AnswerCut(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data, uint32_t length,
               const std::vector<uint8_t>& answer) {
  // Just the bytes sent are cut. The lengths inside the answer were written before and keep
  // telling the full size: with 3 keys the answer has 8 + 24 = 32 bytes, and a room of 16 sends 16
  // bytes whose ADDITIONAL LENGTH still says 24, so the client can see how much to ask for next
  // time.
  const uint32_t sent = answer.size() < length ? uint32_t(answer.size()) : length;
  // Without a buffer `data` is null and `length` is 0, and the copy is skipped.
  if (sent != 0) std::memcpy(data, answer.data(), sent);
  command->m_DataTransferLength = sent;
  AnswerGood(command);
}

}  // namespace

// Returns false for an unknown service action; a conflict counts as a finished command and returns
// true. READ KEYS and READ RESERVATION fill `answer` and leave through the common cut at the end,
// while the other two build and send their own answer.
bool ResLunReservation::persistentReservationIn(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const char* target = m_targetName.c_str();
  // The allocation length in CDB bytes 7 and 8 is compared and logged, no more. The cut goes by
  // `room`, so a CDB that claims more than the buffer holds cannot stretch the copy.
  const uint32_t allocation = uint32_t(BigEndian(command->m_Cdb + 7, 2));
  if (allocation != command->m_DataTransferLength) {
    LogDetail("AllocLength != BufferLength (%u != %u)!", allocation, command->m_DataTransferLength);
  }
  // m_isReserved without m_isPersistent is a standard reservation. It turns away even these
  // reading service actions, and the sender is not looked at, so its own holder gets the conflict
  // too.
  if (m_isReserved && !m_isPersistent) {
    LogInfo("* Persistent reservation command when standard reservation is active!");
    AnswerReservationConflict(command);
    return true;
  }
  uint32_t room = 0;
  uint8_t* data = CommandData(*command, &room);
  const uint32_t length = data != nullptr ? room : 0;
  std::vector<uint8_t> answer;
  Append(answer, m_pres.m_generation, 4);
  switch (CommandServiceAction(*command)) {
    case kReadKeys: {
      LogDetail("%s RESERVE_IN: READ_KEYS (AllocLength %u).", target, length);
      // The length comes from m_numRegs but the keys below are written by m_counter, so the
      // m_counter values must add up to m_numRegs. Code that adds or removes a registration has to
      // change both.
      Append(answer, uint64_t(kKeyLength) * m_pres.m_numRegs, 4);
      for (IntrusiveListItem* item = m_regKeys.begin(); item != m_regKeys.end();
           item = item->next()) {
        const auto* key = static_cast<const ResLunRegKey*>(item);
        // The key is repeated once per nexus registered under it: two nexuses that share a key
        // make it appear twice.
        for (uint32_t i = 0; i < key->m_counter; ++i) Append(answer, key->m_key, int(kKeyLength));
      }
      LogDetail("%s RESERVE_IN: READ_KEYS returned %u keys (len %u).", target, m_pres.m_numRegs,
                uint32_t(answer.size()));
      break;
    }
    case kReadReservation:
      LogDetail("%s RESERVE_IN: READ_RESERVATIONS.", target);
      if (!m_isReserved) {
        Append(answer, 0, 4);
        LogDetail("%s reported as not Reserved.", target);
        break;
      }
      Append(answer, kReservationDescriptorLength, 4);
      // A reservation every registrant holds has no one key.
      Append(answer, ssc::IsAllRegistrantsType(m_pres.m_type) ? 0 : m_pres.m_resKey, int(kKeyLength));
      // Header and key fill the first 16 of the 24 bytes. The resize zeroes the other 8, of which
      // the next line sets one.
      answer.resize(kHeaderLength + kReservationDescriptorLength, 0);
      // Scope goes in the high four bits and type in the low four: scope 0 with type 5 gives 0x05.
      answer[kScopeTypeOffset] = uint8_t((m_pres.m_scope & 0x0F) << 4 | (m_pres.m_type & 0x0F));
      LogDetail("%s reported as Reserved. key %016" PRIX64 ", type %u.", target, m_pres.m_resKey,
                m_pres.m_type);
      break;
    case kReportCapabilities:
      return ReportCapabilities(command, data, length);
    case kReadFullStatus:
      return ReadFullStatus(command, data, length);
    default:
      LogInfo("* RESERVE_IN Invalid ServiceAction 0x%x.", CommandServiceAction(*command));
      AnswerIllegalRequest(command, reservation_sense::kAscInvalidFieldInCdb);
      return false;
  }
  AnswerCut(command, data, length, answer);
  LogDetailDump(data, command->m_DataTransferLength, "%s RESERVE_IN returned %u bytes:", target,
                command->m_DataTransferLength);
  return true;
}

bool ResLunReservation::ReportCapabilities(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data,
                                           uint32_t length) {
  LogDetail("%s RESERVE_IN: REPORT_CAPABILITIES.", m_targetName.c_str());
  // SPEC_I_PT, ALL_TG_PT and persistence through power loss are all taken.
  const ssc::RegistrationCapabilities capable = ssc::kEveryRegistrationCapability;
  AnswerCut(command, data, length, ssc::ReportCapabilitiesAnswer(capable, ThroughPowerLoss()));
  return true;
}

bool ResLunReservation::ReadFullStatus(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data,
                                       uint32_t length) {
  LogDetail("%s RESERVE_IN: READ_FULL_STATUS.", m_targetName.c_str());
  std::vector<uint8_t> answer;
  Append(answer, m_pres.m_generation, 4);
  // Holds the place of ADDITIONAL LENGTH, which is known once the descriptors have been appended.
  Append(answer, 0, 4);
  // One descriptor per registered nexus, in the order of the keys and their registrations.
  for (IntrusiveListItem* item = m_regKeys.begin(); item != m_regKeys.end(); item = item->next()) {
    const auto* key = static_cast<const ResLunRegKey*>(item);
    for (IntrusiveListItem* at = key->m_inits.begin(); at != key->m_inits.end(); at = at->next()) {
      const auto* entry = static_cast<const ResLunRegInit*>(at);
      // Under an All Registrants type each registered nexus is a holder. Otherwise both names must
      // match m_presHolder; comparing keys would not do, since several nexuses may be registered
      // with the same key.
      const bool holder =
          m_isReserved && m_isPersistent &&
          (ssc::IsAllRegistrantsType(m_pres.m_type) ||
           (SameName(m_presHolder.m_initiatorNameIsid, entry->m_initiatorNameIsid.c_str()) &&
            SameName(m_presHolder.m_sessionTargetName, entry->m_targetName.c_str())));
      // A target missing from relative_ports_ is reported with relative port 0 and its descriptor
      // is still sent.
      const auto port = relative_ports_.find(entry->m_targetName.c_str());
      ssc::AppendFullStatusDescriptor(answer, key->m_key, holder, uint8_t(m_pres.m_scope),
                                      uint8_t(m_pres.m_type),
                                      port != relative_ports_.end() ? port->second : 0,
                                      entry->m_initiatorNameIsid.c_str());
    }
  }
  // Fills in the place kept above with the size after the header, before the cut, so that it
  // counts the descriptors that may not fit.
  PutBigEndian(answer.data() + 4, answer.size() - kHeaderLength, 4);
  AnswerCut(command, data, length, answer);
  return true;
}

}  // namespace duplane
