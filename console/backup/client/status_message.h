#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/backup/client/quarlen_command.h"
#include "console/backup/client/wire_bytes.h"
#include "foundation/memory/shared_ptr.h"

// The payload of OSQ_STATUS_MSG and the handling of it that every receiver of backup answers
// shares, with the completion of a command. Functions of the receiver's delivery thread; the
// receiver holds its own lock around them where it has one.

// QuarlenStatusRecord: u32 at 0 (not read), status at 4 (0 success, 1 failed, 2 an intermediate
// report, other values as 2), code at 8 (the server's error code), from 12 to the end a narrow
// description up to its NUL.
struct QuarlenStatusRecord {
  static constexpr std::size_t kStatusOffset = 4;
  static constexpr std::size_t kCodeOffset = 8;
  static constexpr std::size_t kDescriptionOffset = 12;
  static constexpr uint32_t kStatusSuccess = 0;
  static constexpr uint32_t kStatusFailed = 1;
  static constexpr uint32_t kStatusReport = 2;
  // The server's code that gives result 3.
  static constexpr int32_t kCode1001 = 1001;

  uint32_t status = kStatusReport;
  int32_t code = 0;
  std::string description;

  // The record of a payload; none, with a log line, when the payload is shorter than its fixed
  // part. The description ends at its NUL or at the payload's end.
  static std::optional<QuarlenStatusRecord> Read(backup_wire::Bytes payload);
  // "Succes" for 0, "Status" for 2, "Failed" for any other status.
  const char* GetStatusText() const;
};

// Completes a command: sets its response's result, writes "Handled command=..." and signals its
// completion event; with `markHandled` (every receiver but the log receiver) marks it handled,
// so that the transport takes it out of the pending table.
void CompleteCommand(const SharedPtr<QuarlenCommand>& command, int32_t result,
                     bool markHandled = true);

// Completes a command that the status record reports as failed: the message "The operation
// failed! " and the description, result 3 for code 1001 and 1 otherwise.
void FailCommand(const SharedPtr<QuarlenCommand>& command, const QuarlenStatusRecord& record,
                 bool markHandled = true);

// The log line of a status record: the name of the pending command's code (empty without a
// command), `shownNumber`, the status text, the code and the description.
void LogStatusRecord(const QuarlenStatusRecord& record, const SharedPtr<QuarlenCommand>& command,
                     uint32_t shownNumber);

// How a receiver completes a command from a status message that it routes to this handling.
enum class StatusCompletion {
  kFailureOnly,       // status 1 completes (failed); any other status leaves it pending
  kSuccessOrFailure,  // status 0 completes with result 0, status 1 as failed, others pending
};

// The common handling of OSQ_STATUS_MSG: reads the record (a short payload is dropped with a log
// line), logs it with the command's context id, logs "Oops! Command not found!" without a
// command, and otherwise completes the command as `completion` says.
void StatusMessageHandling(backup_wire::Bytes payload, const SharedPtr<QuarlenCommand>& command,
                           StatusCompletion completion);

// The completion step alone, for a receiver that has read and logged the record itself.
void CompleteFromStatus(const QuarlenStatusRecord& record, const SharedPtr<QuarlenCommand>& command,
                        StatusCompletion completion);
