#include "console/backup/client/facade/per_item.h"

namespace backup_blocking {

EQuarlenResponse RunPerItem(const SharedPtr<QuarlenResponse>& response, bool privateResponse,
                            const ItemCommand& item, ItemTimeout timeout, ItemAnswer answer) {
  for (int index = 0;; ++index) {
    const std::optional<SharedPtr<QuarlenCommand>> next =
        item(index, privateResponse ? nullptr : &response);
    if (!next) break;
    const SharedPtr<QuarlenCommand>& command = *next;
    if (command.Get() == nullptr) continue;
    const Outcome outcome = SendAndWait(command);
    if (outcome == Outcome::kNotSent || outcome == Outcome::kConnectionLost) return FailWith(response, outcome);
    if (outcome == Outcome::kTimedOut) {
      response->SetStatus(QuarlenResponse::kStatusTimedOut);
      if (timeout == ItemTimeout::kEndsTheMethod) return kQuarlenResponseFailed;
      if (privateResponse) continue;
    } else if (answer == ItemAnswer::kUnchecked) {
      continue;
    }
    const SharedPtr<QuarlenResponse> judged = privateResponse ? command->GetResponse() : response;
    if (!judged->IsSucceeded()) {
      return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseFailed);
    }
  }
  return Finish(response, QuarlenResponse::kStatusAnswered, kQuarlenResponseOk);
}

}  // namespace backup_blocking
