// The machine-wide lock over the loopback addresses with standard ports (127.1.0.N, control
// 3261, service channel 3262, iSCSI 3260) that multi-node tests use: those addresses and ports
// are fixed, so only one test at a time on the machine may hold them.
#pragma once

#include <memory>

namespace test_support {

// One holding of the lock. Holdings in one process share the lock (the storage nodes and the
// scripted peers of one test run side by side); a holding in another process waits until every
// holding here has ended. Any thread; the lock ends with the last holding.
class LoopbackAddressesLock {
 public:
  // Waits for the lock unless this process holds it already.
  static std::shared_ptr<LoopbackAddressesLock> Hold();
  ~LoopbackAddressesLock();
  LoopbackAddressesLock(const LoopbackAddressesLock&) = delete;
  LoopbackAddressesLock& operator=(const LoopbackAddressesLock&) = delete;

 private:
  LoopbackAddressesLock() = default;
  int fd_ = -1;
};

}  // namespace test_support
