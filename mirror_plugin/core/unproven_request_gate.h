// UnprovenRequestGate: bounds what the sessions under a partner's name that proved nothing may
// ask of the agreement on a link secret (keys, offers, requests to begin), so that whoever logs
// in under that name holds neither the node's service threads nor the partner's own agreement.
// Each such session has at most one request in flight and
// CurrentRefusalLimits().unproven_requests_per_window in a window of unproven_request_window_ms
// (on the current clock); offers of one partner's name, whose checks log in to the partner,
// are checked kOffersCheckedSideBySide at a time, so that a check of an impostor's offer never
// keeps the partner's own offer from its check. A request beyond these is refused at once, never
// queued, so the partner's own sessions, which keep their own counts, go on. Sessions are told
// apart by the service's session number; a session is forgotten when it ends (Forget) or when
// its window is over and it has nothing in flight. The table holds kMaxSessions, more than the
// service lets log in at once, so that no number of sessions under a partner's name crowds the
// partner's own out of it. Owned by its device; safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace duplane {

class UnprovenRequestGate {
 public:
  // The service logs in 512 sessions at most at once.
  static constexpr size_t kMaxSessions = 1024;
  static constexpr uint32_t kOffersCheckedSideBySide = 8;

  enum class Outcome { kAdmitted, kOneInFlight, kTooMany, kNoRoom, kOffersBeingChecked };

  // What an admitted request holds until it has been answered; it lets the next one in.
  class Pass {
   public:
    Pass() = default;
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    friend class UnprovenRequestGate;
    UnprovenRequestGate* gate_ = nullptr;
    uint32_t session_ = 0;
    std::string offering_partner_;  // empty unless the request is an offer
  };

  // Admits a request of session `session` under `partner`'s name (`offer` for an offer of a
  // secret) into `*pass`, which must hold none yet; anything but kAdmitted refuses it.
  Outcome Admit(const std::string& partner, uint32_t session, bool offer, Pass* pass);
  // Session `session` ended: its counts go (a request of it still in flight keeps its pass).
  void Forget(uint32_t session);
  // Whether an offer under `partner`'s name is being checked at this moment.
  bool ChecksOfferOf(const std::string& partner);

  // A short text of why `outcome` refused a request, for the log.
  static const char* Reason(Outcome outcome);
  // Whether a request refused for `outcome` finds room again shortly, whatever its session
  // does: its sender may send it again after a short pause.
  static bool PassesShortly(Outcome outcome);

 private:
  struct SessionCount {
    bool in_flight = false;
    uint64_t window_start_ms = 0;
    uint32_t requests = 0;
  };

  void Release(Pass& pass);
  void ForgetIdleSessions(uint64_t now_ms, uint32_t window_ms);

  std::mutex lock_;
  std::map<uint32_t, SessionCount> sessions_;          // guarded by lock_
  std::map<std::string, uint32_t> offers_being_checked_;  // by partner; guarded by lock_
};

}  // namespace duplane
