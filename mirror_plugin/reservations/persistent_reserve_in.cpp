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

// REPORT CAPABILITIES, 8 bytes: LENGTH (0-1); byte 2 CRH (bit 4), SIP_C (3), ATP_C (2),
// PTPL_C (0); byte 3 TMV (bit 7), ALLOW COMMANDS (6-4), PTPL_A (0); the type mask (4-5).
constexpr uint32_t kCapabilitiesLength = 8;
constexpr uint8_t kCompatibleReservationHandling = 0x10;
constexpr uint8_t kTypeMaskValid = 0x80;
constexpr uint8_t kMaskWriteExclusiveAllRegistrants = 0x80, kMaskExclusiveAccessRegistrantsOnly = 0x40,
                  kMaskWriteExclusiveRegistrantsOnly = 0x20, kMaskExclusiveAccess = 0x08,
                  kMaskWriteExclusive = 0x02, kMaskExclusiveAccessAllRegistrants = 0x01;

// A READ FULL STATUS descriptor: RESERVATION KEY (0-7), R_HOLDER (byte 12 bit 0), SCOPE and
// TYPE (13), RELATIVE TARGET PORT IDENTIFIER (18-19), ADDITIONAL DESCRIPTOR LENGTH (20-23),
// then the initiator port's TransportID.
constexpr uint32_t kFullStatusDescriptorLength = 24;
constexpr uint8_t kReservationHolder = 0x01;
// An iSCSI TransportID naming an initiator port: FORMAT CODE 01b with PROTOCOL IDENTIFIER 5 in
// byte 0, ADDITIONAL LENGTH (2-3), then "name,i,0xISID" with its NUL, padded to 4 bytes.
constexpr uint8_t kIscsiInitiatorPortTransportId = 0x45;
constexpr uint32_t kTransportIdHeaderLength = 4;

void Append(std::vector<uint8_t>& answer, uint64_t value, int bytes) {
  const size_t at = answer.size();
  answer.resize(at + size_t(bytes));
  PutBigEndian(answer.data() + at, value, bytes);
}

// The TransportID of an initiator port named "name,i,0xISID".
std::vector<uint8_t> InitiatorPortTransportId(const char* initiator_name_isid) {
  const size_t name = std::strlen(initiator_name_isid) + 1;
  const size_t padded = (name + 3) / 4 * 4;
  std::vector<uint8_t> id(kTransportIdHeaderLength + padded, 0);
  id[0] = kIscsiInitiatorPortTransportId;
  PutBigEndian(id.data() + 2, padded, 2);
  std::memcpy(id.data() + kTransportIdHeaderLength, initiator_name_isid, name - 1);
  return id;
}

// Copies as much of `answer` as the allocation takes and answers GOOD with that length.
void AnswerCut(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data, uint32_t length,
               const std::vector<uint8_t>& answer) {
  const uint32_t sent = answer.size() < length ? uint32_t(answer.size()) : length;
  if (sent != 0) std::memcpy(data, answer.data(), sent);
  command->m_DataTransferLength = sent;
  AnswerGood(command);
}

}  // namespace

bool ResLunReservation::persistentReservationIn(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const char* target = m_targetName.c_str();
  const uint32_t allocation = uint32_t(BigEndian(command->m_Cdb + 7, 2));
  if (allocation != command->m_DataTransferLength) {
    LogDetail("AllocLength != BufferLength (%u != %u)!", allocation, command->m_DataTransferLength);
  }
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
      Append(answer, uint64_t(kKeyLength) * m_pres.m_numRegs, 4);
      for (IntrusiveListItem* item = m_regKeys.begin(); item != m_regKeys.end();
           item = item->next()) {
        const auto* key = static_cast<const ResLunRegKey*>(item);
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
      Append(answer, IsAllRegistrantsType(m_pres.m_type) ? 0 : m_pres.m_resKey, int(kKeyLength));
      answer.resize(kHeaderLength + kReservationDescriptorLength, 0);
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
  // RESERVE and RELEASE meet registrations as the compatible handling has it; no persistence
  // through power loss, no registration of other or all target ports.
  std::vector<uint8_t> answer(kCapabilitiesLength, 0);
  PutBigEndian(answer.data(), kCapabilitiesLength, 2);
  answer[2] = kCompatibleReservationHandling;
  answer[3] = kTypeMaskValid;
  answer[4] = kMaskWriteExclusiveAllRegistrants | kMaskExclusiveAccessRegistrantsOnly |
              kMaskWriteExclusiveRegistrantsOnly | kMaskExclusiveAccess | kMaskWriteExclusive;
  answer[5] = kMaskExclusiveAccessAllRegistrants;
  AnswerCut(command, data, length, answer);
  return true;
}

bool ResLunReservation::ReadFullStatus(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* data,
                                       uint32_t length) {
  LogDetail("%s RESERVE_IN: READ_FULL_STATUS.", m_targetName.c_str());
  std::vector<uint8_t> answer;
  Append(answer, m_pres.m_generation, 4);
  Append(answer, 0, 4);
  // One descriptor per registered nexus, in the order of the keys and their registrations.
  for (IntrusiveListItem* item = m_regKeys.begin(); item != m_regKeys.end(); item = item->next()) {
    const auto* key = static_cast<const ResLunRegKey*>(item);
    for (IntrusiveListItem* at = key->m_inits.begin(); at != key->m_inits.end(); at = at->next()) {
      const auto* entry = static_cast<const ResLunRegInit*>(at);
      const bool holder =
          m_isReserved && m_isPersistent &&
          (IsAllRegistrantsType(m_pres.m_type) ||
           (SameName(m_presHolder.m_initiatorNameIsid, entry->m_initiatorNameIsid.c_str()) &&
            SameName(m_presHolder.m_sessionTargetName, entry->m_targetName.c_str())));
      const std::vector<uint8_t> transport_id = InitiatorPortTransportId(entry->m_initiatorNameIsid.c_str());
      const size_t start = answer.size();
      answer.resize(start + kFullStatusDescriptorLength, 0);
      uint8_t* descriptor = answer.data() + start;
      PutBigEndian(descriptor, key->m_key, int(kKeyLength));
      if (holder) {
        descriptor[12] = kReservationHolder;
        descriptor[13] = uint8_t((m_pres.m_scope & 0x0F) << 4 | (m_pres.m_type & 0x0F));
      }
      const auto port = relative_ports_.find(entry->m_targetName.c_str());
      PutBigEndian(descriptor + 18, port != relative_ports_.end() ? port->second : 0, 2);
      PutBigEndian(descriptor + 20, transport_id.size(), 4);
      answer.insert(answer.end(), transport_id.begin(), transport_id.end());
    }
  }
  PutBigEndian(answer.data() + 4, answer.size() - kHeaderLength, 4);
  AnswerCut(command, data, length, answer);
  return true;
}

}  // namespace duplane
