// A loopback relay between an initiator and a target whose connections a test can cut, as a
// broken network or a target that dies would: the initiator sees its connection closed while
// the target keeps whatever it was doing, or silence, as a network that stops carrying would.
// It also keeps every byte it moved, both ways, for a test that looks at what a watcher of the
// link would see.
//
// One test thread owns the relay; its own threads move the bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/net.h"
#include "platform/os/thread.h"

namespace initiator::testing {

class TcpRelay {
 public:
  // How the initiator's side of a link ended: not yet, with an orderly close, or with a reset
  // (the initiator's system dropped what it had not sent).
  enum class End { kOpen, kClosed, kReset };

  // Listens on 127.0.0.1 (`listen_port`, 0: an ephemeral one) and forwards each connection to
  // 127.0.0.1:target_port; a connection the target does not take is closed at once. A relay
  // made on the port of one that has gone stands in for the same portal.
  explicit TcpRelay(uint16_t target_port, uint16_t listen_port = 0);
  // Listens on `listen_address`:`listen_port` and forwards to `target_address`:`target_port`
  // (loopback addresses of any block, such as a node's portal).
  TcpRelay(const std::string& listen_address, uint16_t listen_port, const std::string& target_address,
           uint16_t target_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  // The relay's own port; 0 when it could not listen.
  uint16_t port() const { return port_; }
  // Closes every connection relayed so far; later connections are relayed again.
  void Cut();
  // From now on the target's answers are dropped on every link: the initiator hears nothing
  // more, not even the target closing, as behind a network that stopped carrying, while its own
  // bytes still reach the target.
  void Silence();
  // The target's next `bytes` bytes of answers (over all links) still reach the initiator, then
  // nothing more: a target that stops in the middle of a PDU.
  void SilenceAfter(size_t bytes);
  // Whether the target's answers are dropped by now (Silence, or SilenceAfter's bytes passed).
  bool IsSilent() const { return silenced_; }
  // How the initiator ended the `index`th link relayed (from 0), waited for up to `limit`
  // (kOpen when it did not end in that time or there is no such link).
  End InitiatorEnd(size_t index, std::chrono::milliseconds limit);
  // Every byte moved so far, both ways, in the order each direction's reads came.
  std::string Moved() const;

 private:
  struct Link;
  void Listen(const os::Ipv4Address& address, uint16_t port);
  void AcceptLoop();
  void Keep(const char* bytes, size_t size);
  // How many of `size` bytes of the target's answers go on to the initiator.
  size_t Passing(size_t size);
  // After answers were sent on: silent from now on when SilenceAfter's bytes have all passed.
  void SilenceOnceAllPassed();

  os::Ipv4Address target_address_;
  uint16_t target_port_;
  os::Socket listener_;
  uint16_t port_ = 0;
  os::Thread acceptor_;
  mutable std::mutex lock_;
  std::condition_variable ended_;
  std::vector<std::unique_ptr<Link>> links_;
  std::vector<End> ends_;  // by link, in the order they were relayed; guarded by lock_
  std::string moved_;      // guarded by lock_
  std::atomic<bool> silenced_{false};
  std::optional<size_t> passing_;  // guarded by lock_; bytes of answers left before the silence
};

}  // namespace initiator::testing
