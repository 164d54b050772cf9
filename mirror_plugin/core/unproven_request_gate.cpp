/*
 * Admission rests on two tables under one mutex: a count per session and a count of running offer
 * checks per partner name. Admit fills the caller's Pass only on success, and the Pass's
 * destructor hands back through Release what was taken. So a Pass has to live until its request is
 * answered, and the gate has to outlive the Pass.
 */
#include "mirror_plugin/core/unproven_request_gate.h"

#include "mirror_plugin/runtime/refusal_limits.h"
#include "platform/os/clock.h"

namespace duplane {

UnprovenRequestGate::Pass::~Pass() {
  if (gate_ != nullptr) gate_->Release(*this);
}

UnprovenRequestGate::Outcome UnprovenRequestGate::Admit(const std::string& partner,
                                                        uint32_t session, bool offer, Pass* pass) {
  const RefusalLimits limits = CurrentRefusalLimits();
  const uint64_t now = os::MonotonicMilliseconds();
  std::lock_guard hold(lock_);
  auto found = sessions_.find(session);
  if (found == sessions_.end()) {
    // Idle entries are swept only when a new session meets a full table; a session already counted
    // is never refused for room.
    if (sessions_.size() >= kMaxSessions) ForgetIdleSessions(now, limits.unproven_request_window_ms);
    if (sessions_.size() >= kMaxSessions) return Outcome::kNoRoom;
    found = sessions_.emplace(session, SessionCount{false, now, 0}).first;
  }
  SessionCount& count = found->second;
  if (count.in_flight) return Outcome::kOneInFlight;
  // With a window of 1000 ms begun at 5000, a request at 5999 still counts in it, while one at
  // 6000 begins a new window from zero.
  if (now - count.window_start_ms >= limits.unproven_request_window_ms) {
    count.window_start_ms = now;
    count.requests = 0;
  }
  if (count.requests >= limits.unproven_requests_per_window) return Outcome::kTooMany;
  if (offer) {
    // A missing name starts at 0, below the bound, so a refusal here leaves no zero entry. It also
    // comes before the request is counted, costing the session nothing of its window.
    uint32_t& checked = offers_being_checked_[partner];
    if (checked >= kOffersCheckedSideBySide) return Outcome::kOffersBeingChecked;
    ++checked;
    pass->offering_partner_ = partner;
  }
  ++count.requests;
  count.in_flight = true;
  pass->gate_ = this;
  pass->session_ = session;
  return Outcome::kAdmitted;
}

void UnprovenRequestGate::Forget(uint32_t session) {
  std::lock_guard hold(lock_);
  sessions_.erase(session);
}

const char* UnprovenRequestGate::Reason(Outcome outcome) {
  switch (outcome) {
    case Outcome::kAdmitted:
      return "admitted";
    case Outcome::kOneInFlight:
      return "its session has a request of the agreement in flight";
    case Outcome::kTooMany:
      return "its session sent more requests of the agreement than it may for now";
    case Outcome::kNoRoom:
      return "the node counts as many sessions that asked the agreement as it can";
    case Outcome::kOffersBeingChecked:
      return "as many offers under that partner's name as are checked at once are being checked";
  }
  return "refused";
}

bool UnprovenRequestGate::PassesShortly(Outcome outcome) {
  return outcome == Outcome::kNoRoom || outcome == Outcome::kOffersBeingChecked;
}

bool UnprovenRequestGate::ChecksOfferOf(const std::string& partner) {
  std::lock_guard hold(lock_);
  return offers_being_checked_.count(partner) != 0;
}

void UnprovenRequestGate::Release(Pass& pass) {
  std::lock_guard hold(lock_);
  // Forget may have erased the session meanwhile; the offer's count is still given back below.
  if (const auto found = sessions_.find(pass.session_); found != sessions_.end()) {
    found->second.in_flight = false;
  }
  if (!pass.offering_partner_.empty()) {
    const auto checked = offers_being_checked_.find(pass.offering_partner_);
    // The entry goes at zero because ChecksOfferOf tests only whether the name is present.
    if (checked != offers_being_checked_.end() && --checked->second == 0) offers_being_checked_.erase(checked);
  }
  pass.gate_ = nullptr;
}

void UnprovenRequestGate::ForgetIdleSessions(uint64_t now_ms, uint32_t window_ms) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // Dropping a session with a request in flight would let it start a second one beside it.
    const bool idle = !it->second.in_flight && now_ms - it->second.window_start_ms >= window_ms;
    it = idle ? sessions_.erase(it) : std::next(it);
  }
}

}  // namespace duplane
