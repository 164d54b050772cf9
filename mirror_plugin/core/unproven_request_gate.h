// UnprovenRequestGate: bounds what the sessions under a partner's name that proved nothing may
// ask of the agreement on a link secret (keys, offers, requests to begin), so that whoever logs
// in under that name holds neither the node's service threads nor the partner's own agreement.
// Each such session has at most one request in flight and
// CurrentRefusalLimits().unproven_requests_per_window in a window of unproven_request_window_ms
// (on the current clock); offers of one partner's name, whose checks log in to the partner,
// are checked kOffersCheckedSideBySide at a time, so that a check of an impostor's offer never
// keeps the partner's own offer from its check. A request beyond these is refused at once, never
// queued, so the partner's own sessions, which keep their own counts, go on. Sessions are told
// apart by the service's session number; the table forgets a session whose window is over and
// that has nothing in flight, and holds kMaxSessions at most (a session beyond them is refused
// until one is forgotten). Owned by its device; safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace duplane {

class UnprovenRequestGate {
 public:
  static constexpr size_t kMaxSessions = 64;
  static constexpr uint32_t kOffersCheckedSideBySide = 8;

  enum class Outcome { kAdmitted, kOneInFlight, kTooMany, kOffersBeingChecked };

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
