// What every receiver of a partner control command reads of the command: the sender's initiator
// name, the version, the parameter field's bytes (CDB bytes 6 to 13, little-endian) and the data
// buffer. The dispatch has checked that the buffer holds the transfer length before a receiver
// runs, so a receiver compares the transfer length with its layout and then reads within it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "mirror_plugin/core/little_endian.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane::receiver {

// The result of a receiver that has set the command's status and sense itself: the dispatch
// leaves the command as it is.
inline constexpr uint32_t kSetStatus = 1003;
// A receiver that could not have the memory for its task (the dispatch fails the command).
inline constexpr uint32_t kNoMemory = 8;

inline std::string SenderName(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command.m_SessionInfo);
  return session != nullptr && session->InitiatorName != nullptr ? session->InitiatorName : "";
}

inline uint16_t Version(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return static_cast<uint16_t>(LittleEndian(command.m_Cdb + 2, 2));
}

// `bytes` of the CDB from byte `offset` (6 to 13: the parameter field), little-endian.
inline uint64_t CdbField(const ssc::LUMIVANE_SCSI_COMMAND& command, int offset, int bytes) {
  return LittleEndian(command.m_Cdb + offset, bytes);
}

// The command's data: what the partner sent, or where the answer goes. Null without a buffer
// (a transfer length of 0).
inline uint8_t* Data(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (command.m_DataTransferLength == 0 || command.m_DataBuffers.Count == 0 ||
      command.m_DataBuffers.Buffers == nullptr) {
    return nullptr;
  }
  return static_cast<uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
}

// A text of a partner's record, ended within its field whatever the partner sent.
inline std::string FieldText(const uint8_t* field, size_t width) {
  const auto* text = reinterpret_cast<const char*>(field);
  return std::string(text, strnlen(text, width));
}

inline uint32_t Length(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return command.m_DataTransferLength;
}

}  // namespace duplane::receiver
