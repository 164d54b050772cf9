/*
 * Receives the answers to a get-logs command and keeps the newest log for other threads to fetch.
 * Status messages only settle the command, while a log message first stores its data and then
 * completes the command, so whoever waits for completion finds the data in place. The lock covers
 * just the shared pointer, not the copying of the log.
 */
#include "console/backup/model/brevisk_log_receiver.h"

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/status_message.h"
#include "console/backup/client/wire_bytes.h"
#include "console/services/log_manager.h"
#include "foundation/sync/critical_section_owner.h"

// Codes other than these two leave nothing but the log line.
void BreviskLogReceiver::Notify(uint32_t code, uint32_t, uint32_t, const void* buffer,
                                uint32_t size, const SharedPtr<QuarlenCommand>& command) {
  GetLogManager().LogInfo("BreviskLogReceiver::Notify actionCode = 0x%x, buffSize=%u", code, size);
  if (code == OSQ_STATUS_MSG) OnStatus(buffer, size, command);
  if (code == OSQ_CLIENT_LOGS) OnLogs(buffer, size, command);
}

void BreviskLogReceiver::OnConnection(uint32_t, const SharedPtr<QuarlenCommand>&) {}

void BreviskLogReceiver::OnStatus(const void* buffer, uint32_t size,
                                  const SharedPtr<QuarlenCommand>& command) {
  const std::optional<QuarlenStatusRecord> record =
      QuarlenStatusRecord::Read(backup_wire::View(buffer, size));
  if (!record) return;
  LogStatusRecord(*record, command, command.Get() != nullptr ? command->GetCode() : 0);
  if (command.Get() == nullptr) {
    GetLogManager().LogInfo("Oops! Command not found!");
    return;
  }
  // A status for another command is logged but does not settle it. For get-logs, a status that is
  // neither success nor failure leaves the command open.
  if (command->GetCode() != OSQ_CLIENT_GET_LOGS) return;
  if (record->status == QuarlenStatusRecord::kStatusSuccess) {
    CompleteCommand(command, QuarlenResponse::kResultSuccess, false);
  } else if (record->status == QuarlenStatusRecord::kStatusFailed) {
    FailCommand(command, *record, false);
  }
}

void BreviskLogReceiver::OnLogs(const void* buffer, uint32_t size,
                                const SharedPtr<QuarlenCommand>& command) {
  const backup_wire::Bytes payload = backup_wire::View(buffer, size);
  // An empty payload keeps the data received before and still completes the command.
  if (!payload.empty()) {
    const uint32_t length = backup_wire::ReadU32(payload, kLengthOffset);
    // The size is tested first, since the subtraction would wrap for a payload below 260 bytes. A
    // payload of 300 bytes has room for 40: a length of 40 is taken, 41 is dropped.
    if (payload.size() < kDataOffset || length > payload.size() - kDataOffset) {
      GetLogManager().LogInfo("BreviskLogReceiver::Notify log dropped: %u bytes announced in %zu",
                              length, payload.size());
      return;
    }
    GetLogManager().LogInfo("Allocate buffer for log file size=%d", static_cast<int>(length));
    const auto begin = payload.begin() + kDataOffset;
    // Each log gets a new buffer, filled before the lock is taken; readers of the previous one
    // keep it unchanged.
    SharedPtr<LogData> data(new LogData(begin, begin + length));
    CCriticalSectionOwner hold(&lock_);
    data_ = data;
  }
  CompleteCommand(command, QuarlenResponse::kResultSuccess, false);
}

SharedPtr<BreviskLogReceiver::LogData> BreviskLogReceiver::GetData() const {
  CCriticalSectionOwner hold(&lock_);
  return data_;
}

// A new log can arrive between this call and GetData; a reader that needs data and length to match
// takes the size from the buffer GetData returned.
uint32_t BreviskLogReceiver::GetSize() const {
  CCriticalSectionOwner hold(&lock_);
  return data_.Get() != nullptr ? static_cast<uint32_t>(data_->size()) : 0;
}
