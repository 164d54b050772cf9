// PERSISTENT RESERVE IN: READ KEYS and READ RESERVATION. The answer never reaches past the
// allocation length nor past the command's buffer.
#include <cinttypes>
#include <cstring>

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
constexpr uint32_t kReservationAnswerLength = kHeaderLength + kReservationDescriptorLength;
constexpr uint32_t kScopeTypeOffset = 21;
constexpr uint8_t kReadKeys = 0, kReadReservation = 1;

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
  switch (CommandServiceAction(*command)) {
    case kReadKeys: {
      LogDetail("%s RESERVE_IN: READ_KEYS (AllocLength %u).", target, length);
      if (length < kHeaderLength) {
        LogInfo("* RESERVE_IN: READ_KEYS buffer too small (%d)!", int(length));
        AnswerIllegalRequest(command, reservation_sense::kAscInvalidFieldInCdb);
        return false;
      }
      std::memset(data, 0, length);
      PutBigEndian(data, m_pres.m_generation, 4);
      PutBigEndian(data + 4, uint64_t(kKeyLength) * m_pres.m_numRegs, 4);
      uint32_t at = kHeaderLength, written = 0;
      bool all_fit = true;
      for (IntrusiveListItem* item = m_regKeys.begin(); item != m_regKeys.end() && all_fit;
           item = item->next()) {
        const auto* key = static_cast<const ResLunRegKey*>(item);
        for (uint32_t i = 0; i < key->m_counter; ++i) {
          if (length - at < kKeyLength) {
            all_fit = false;
            break;
          }
          PutBigEndian(data + at, key->m_key, int(kKeyLength));
          at += kKeyLength;
          ++written;
        }
      }
      if (all_fit) {
        command->m_DataTransferLength = at;
        LogDetail("%s RESERVE_IN: READ_KEYS returned %u keys (len %u).", target, written, at);
      } else {
        command->m_DataTransferLength = length;
        LogDetail("RESERVE_IN: partial READ_KEYS returned (%u of %u).", written, m_pres.m_numRegs);
      }
      LogDetailDump(data, command->m_DataTransferLength,
                    "READ_KEYS returned %u bytes:", command->m_DataTransferLength);
      AnswerGood(command);
      return true;
    }
    case kReadReservation: {
      LogDetail("%s RESERVE_IN: READ_RESERVATIONS.", target);
      if (length < kHeaderLength) {
        LogInfo("* RESERVE_IN: READ_RESERVATIONS buffer too small!");
        AnswerIllegalRequest(command, reservation_sense::kAscInvalidFieldInCdb);
        return false;
      }
      std::memset(data, 0, length < kReservationAnswerLength ? length : kReservationAnswerLength);
      PutBigEndian(data, m_pres.m_generation, 4);
      if (!m_isReserved) {
        command->m_DataTransferLength = kHeaderLength;
        LogDetail("%s reported as not Reserved.", target);
      } else {
        PutBigEndian(data + 4, kReservationDescriptorLength, 4);
        if (length >= kReservationAnswerLength) {
          PutBigEndian(data + kHeaderLength, m_pres.m_resKey, int(kKeyLength));
          data[kScopeTypeOffset] = uint8_t((m_pres.m_scope & 0x0F) << 4 | (m_pres.m_type & 0x0F));
          command->m_DataTransferLength = kReservationAnswerLength;
          LogDetail("%s reported as Reserved. key %016" PRIX64 ", type %u.", target,
                    m_pres.m_resKey, m_pres.m_type);
        } else {
          command->m_DataTransferLength = kHeaderLength;
          LogDetail("%s partial reservation report. key %016" PRIX64 ", type %u.", target,
                    m_pres.m_resKey, m_pres.m_type);
        }
      }
      LogDetailDump(data, command->m_DataTransferLength,
                    "%s READ_RESERVATIONS returned %u bytes:", target,
                    command->m_DataTransferLength);
      AnswerGood(command);
      return true;
    }
    default:
      LogInfo("* RESERVE_IN Invalid ServiceAction 0x%x.", CommandServiceAction(*command));
      AnswerIllegalRequest(command, reservation_sense::kAscInvalidFieldInCdb);
      return false;
  }
}

}  // namespace duplane
