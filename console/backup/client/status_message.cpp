/*
 * Turns a status message from the server into the end of the command it answers.
 * StatusMessageHandling parses the payload, logs it and passes the record to CompleteFromStatus,
 * which picks success, failure or no change. A failure goes through FailCommand into
 * CompleteCommand, so both endings share one place that signals the waiter, after the outcome is
 * stored in the response.
 */
#include "console/backup/client/status_message.h"

#include "console/backup/client/command_codes.h"
#include "console/services/log_manager.h"

std::optional<QuarlenStatusRecord> QuarlenStatusRecord::Read(backup_wire::Bytes payload) {
  // Exactly 12 bytes pass and leave nothing for the description; 11 are dropped before any field
  // is read.
  if (payload.size() < kDescriptionOffset) {
    GetLogManager().LogInfo("OSQ_STATUS_MSG dropped: payload of %zu bytes, %zu expected at least",
                            payload.size(), kDescriptionOffset);
    return std::nullopt;
  }
  QuarlenStatusRecord record;
  record.status = backup_wire::ReadU32(payload, kStatusOffset);
  record.code = backup_wire::ReadS32(payload, kCodeOffset);
  record.description = backup_wire::ReadText(payload, kDescriptionOffset, payload.size());
  return record;
}

const char* QuarlenStatusRecord::GetStatusText() const {
  if (status == kStatusSuccess) return "Succes";
  if (status == kStatusReport) return "Status";
  // A status of 7 reads "Failed" here, yet CompleteFromStatus acts on 0 and 1 alone and leaves its
  // command pending.
  return "Failed";
}

void CompleteCommand(const SharedPtr<QuarlenCommand>& command, int32_t result, bool markHandled) {
  if (command.Get() == nullptr) return;
  const SharedPtr<QuarlenResponse> response = command->GetResponse();
  if (response.Get() != nullptr) response->SetResult(result);
  GetLogManager().LogInfo("Handled command=%s(%u) context=%u", GetCommandName(command->GetCode()),
                          command->GetCode(), command->GetContext());
  // The result must be in place by now, since this wakes the waiter. The handled flag follows, so
  // a woken waiter may not see it set yet.
  command->SignalCompletion();
  if (markHandled) command->SetHandled();
}

void FailCommand(const SharedPtr<QuarlenCommand>& command, const QuarlenStatusRecord& record,
                 bool markHandled) {
  // Needed although CompleteCommand checks too, as the response is fetched from the command first.
  if (command.Get() == nullptr) return;
  const int32_t result = record.code == QuarlenStatusRecord::kCode1001
                             ? QuarlenResponse::kResultFailedCode1001
                             : QuarlenResponse::kResultFailed;
  const SharedPtr<QuarlenResponse> response = command->GetResponse();
  // Result and message in one step, then the completion: a waiter that wakes sees both.
  if (response.Get() != nullptr)
    response->SetOutcome(result, "The operation failed! " + record.description);
  CompleteCommand(command, result, markHandled);
}

void LogStatusRecord(const QuarlenStatusRecord& record, const SharedPtr<QuarlenCommand>& command,
                     uint32_t shownNumber) {
  const char* name = command.Get() != nullptr ? GetCommandName(command->GetCode()) : "";
  GetLogManager().LogInfo(
      "OSQ_STATUS_MSG recieved. Command=%s(%u) status=\"%s\" code=%d description=\"%s\"", name,
      command.Get() != nullptr ? shownNumber : 0u, record.GetStatusText(), record.code,
      record.description.c_str());
}

void StatusMessageHandling(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command,
                           StatusCompletion completion) {
  const std::optional<QuarlenStatusRecord> record = QuarlenStatusRecord::Read(payload);
  if (!record) return;
  // Logged before the missing command is dealt with, so an answer that matches none still leaves
  // its details, with number 0.
  LogStatusRecord(*record, command, command.Get() != nullptr ? command->GetContext() : 0);
  if (command.Get() == nullptr) {
    GetLogManager().LogInfo("Oops! Command not found!");
    return;
  }
  CompleteFromStatus(*record, command, completion);
}

void CompleteFromStatus(const QuarlenStatusRecord& record, const SharedPtr<QuarlenCommand>& command,
                        StatusCompletion completion) {
  // Status 1 with code 1001 ends in result 3. Status 0 under kFailureOnly, like status 2 under
  // either mode, changes nothing and signals nobody.
  if (record.status == QuarlenStatusRecord::kStatusFailed) {
    FailCommand(command, record);
  } else if (record.status == QuarlenStatusRecord::kStatusSuccess &&
             completion == StatusCompletion::kSuccessOrFailure) {
    CompleteCommand(command, QuarlenResponse::kResultSuccess);
  }
}
