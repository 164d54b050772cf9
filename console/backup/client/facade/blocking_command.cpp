#include "console/backup/client/facade/blocking_command.h"

#include "console/backup/client/command_codes.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/model/configuration_manager.h"
#include "console/services/log_manager.h"
#include "console/services/options/options_application.h"
#include "platform/os/waitable.h"

namespace backup_blocking {

uint32_t CommandTimeout() {
  const int32_t timeout = GetConfigurationManager().GetApplicationOptions().GetCommandTimeout();
  return timeout > 0 ? static_cast<uint32_t>(timeout) : 0;
}

Outcome SendAndWait(const SharedPtr<QuarlenCommand>& command, TimeoutLine line) {
  if (SendQuarlenCommand(command) != 0) return Outcome::kNotSent;
  if (os::WaitForOne(command->GetCompletionEvent(), CommandTimeout()) == os::kWaitObject0) {
    return command->IsConnectionLost() ? Outcome::kConnectionLost : Outcome::kAnswered;
  }
  const uint32_t code = command->GetCode();
  switch (line.form) {
    case TimeoutLine::Form::kCommon:
      GetLogManager().LogError(0, "Timeout for command = %s(%u) context=%u", GetCommandName(code),
                               code, command->GetContext());
      break;
    case TimeoutLine::Form::kNameOnly:
      GetLogManager().LogError(0, "Timeout for command = %s", GetCommandName(code));
      break;
    case TimeoutLine::Form::kText:
      GetLogManager().LogError(0, "%s", line.text);
      break;
    case TimeoutLine::Form::kSilent:
      break;
  }
  return Outcome::kTimedOut;
}

EQuarlenResponse Finish(const SharedPtr<QuarlenResponse>& response, int32_t status,
                        EQuarlenResponse result) {
  response->SetStatus(status);
  return result;
}

EQuarlenResponse FailWith(const SharedPtr<QuarlenResponse>& response, Outcome outcome) {
  return Finish(response,
                outcome == Outcome::kTimedOut ? QuarlenResponse::kStatusTimedOut
                                              : QuarlenResponse::kStatusNotSent,
                kQuarlenResponseFailed);
}

EQuarlenResponse AnsweredBySucceeded(const SharedPtr<QuarlenResponse>& response) {
  return Finish(response, QuarlenResponse::kStatusAnswered,
                response->IsSucceeded() ? kQuarlenResponseOk : kQuarlenResponseFailed);
}

EQuarlenResponse Refuse(const SharedPtr<QuarlenResponse>& response, const std::string& message) {
  response->SetOutcome(QuarlenResponse::kResultFailed, message);
  return Finish(response, QuarlenResponse::kStatusNotSent, kQuarlenResponseFailed);
}

}  // namespace backup_blocking
