// The ends of partners removed from a running device: each takes over the last reference the
// device holds of a partner no longer in its list and drops it on a thread of its own, since the
// end of the partner's links waits out what they had in flight to a node that does not answer
// and their logouts (about 25 s with the tests' fault times, over a minute with the product's),
// which must hold up neither a reply of the device nor the service's own threads (whose stop
// waits for those before it closes the devices). The device joins them before it goes. Any
// thread may call Drop; WaitForAll and the destructor belong to the owner.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/thread.h"

namespace duplane {

class CHAPartnerNode;

class PartnerEnds {
 public:
  PartnerEnds() = default;
  ~PartnerEnds();  // WaitForAll
  PartnerEnds(const PartnerEnds&) = delete;
  PartnerEnds& operator=(const PartnerEnds&) = delete;

  // Takes over one reference of `partner` and drops it on a thread of its own (on the caller's
  // when no thread can be made).
  void Drop(CHAPartnerNode* partner);
  // Returns once every reference handed to Drop so far is dropped.
  void WaitForAll();

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<os::Thread>> threads_;  // guarded by lock_
};

}  // namespace duplane
