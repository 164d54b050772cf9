/*
 * Keeps status, result and message in one Snapshot behind one lock. The getters go through Read,
 * which copies it whole, so a write may fall between two getter calls; use a single Read for
 * values that must belong together.
 */
#include "console/backup/client/quarlen_response.h"

#include "foundation/sync/critical_section_owner.h"

std::string QuarlenResponse::GetMessage() const { return Read().message; }

void QuarlenResponse::SetMessage(const std::string& message) {
  CCriticalSectionOwner hold(&lock_);
  state_.message = message;
}

int32_t QuarlenResponse::GetStatus() const { return Read().status; }

void QuarlenResponse::SetStatus(int32_t status) {
  CCriticalSectionOwner hold(&lock_);
  state_.status = status;
}

bool QuarlenResponse::IsDelivered() const { return GetStatus() == kStatusAnswered; }

int32_t QuarlenResponse::GetResult() const { return Read().result; }

void QuarlenResponse::SetResult(int32_t result) {
  CCriticalSectionOwner hold(&lock_);
  state_.result = result;
}

bool QuarlenResponse::IsSucceeded() const { return GetResult() == kResultSuccess; }

// Both writes share one hold of the lock, so Read cannot return the new result with the old
// message; the status is left alone.
void QuarlenResponse::SetOutcome(int32_t result, const std::string& message) {
  CCriticalSectionOwner hold(&lock_);
  state_.result = result;
  state_.message = message;
}

QuarlenResponse::Snapshot QuarlenResponse::Read() const {
  CCriticalSectionOwner hold(&lock_);
  return state_;
}
