// The partners that a request to leave the mirror (CHADevice::AskPartnerToLeave) is under way
// for: one request per partner at a time. A request asked for while that partner's runs is not
// handed over again; the one under way runs once more when it is done, so nothing asked for is
// lost. Handed over each time, the requests of every automatic synchronisation cycle piled up
// while a slow partner kept each one's ping waiting (two dozen at once, one per cycle of a
// settle's budget), every one of them pinged the partner and had it relayed, and the flood of
// pings kept the links of all three nodes waiting on each other's answers. Any thread may call
// it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace duplane {

class LeaveRequestsUnderWay {
 public:
  LeaveRequestsUnderWay() = default;
  LeaveRequestsUnderWay(const LeaveRequestsUnderWay&) = delete;
  LeaveRequestsUnderWay& operator=(const LeaveRequestsUnderWay&) = delete;

  // True when no request for `name` was under way: it is now, and the caller hands it over.
  // False when one is: that one runs again once it is done.
  bool Begin(const std::string& name);
  // The request for `name` is done. True when it was asked for again meanwhile and
  // `may_run_again` (the device is not closing): it stays under way and runs once more.
  // Otherwise it is no longer under way.
  bool End(const std::string& name, bool may_run_again);

 private:
  struct Request {
    std::string name;
    bool asked_again;
  };
  // The request for `name`, or the end; lock_ held.
  std::vector<Request>::iterator Find(const std::string& name);
  std::mutex lock_;
  std::vector<Request> requests_;  // guarded by lock_
};

}  // namespace duplane
