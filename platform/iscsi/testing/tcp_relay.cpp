#include "platform/iscsi/testing/tcp_relay.h"

#include <algorithm>

#include "platform/os/error.h"

namespace initiator::testing {

namespace {
const os::Ipv4Address kLoopback = *os::ParseIpv4("127.0.0.1");
}

struct TcpRelay::Link {
  os::Socket initiator_side;
  os::Socket target_side;
  os::Thread upstream;
  os::Thread downstream;

  // Moves bytes until `from` ends, each kept by `relay`; of the target's `answers` only what
  // the relay lets pass; how it ended (a failed send to `to` counts as closed).
  static End Pump(TcpRelay* relay, os::Socket& from, os::Socket& to, bool answers) {
    char buffer[65536];
    End end = End::kClosed;
    for (;;) {
      const long got = from.Receive(buffer, sizeof buffer);
      if (got < 0 && os::ThreadError() == os::kErrorConnectionReset) end = End::kReset;
      if (got > 0) relay->Keep(buffer, size_t(got));
      if (got <= 0) break;
      const size_t passing = answers ? relay->Passing(size_t(got)) : size_t(got);
      if (passing > 0 && to.SendAll(buffer, passing) < 0) break;
      if (answers) relay->SilenceOnceAllPassed();
    }
    from.Shutdown();
    // A network that stopped carrying carries the target's close no more than its answers: the
    // initiator learns of it only through its own time limits (or a Cut).
    if (!(answers && relay->IsSilent())) to.Shutdown();
    return end;
  }

  void Close() {
    initiator_side.Shutdown();
    target_side.Shutdown();
    upstream.Join(os::kInfinite);
    downstream.Join(os::kInfinite);
  }
};

TcpRelay::TcpRelay(uint16_t target_port, uint16_t listen_port)
    : target_address_(kLoopback), target_port_(target_port) {
  Listen(kLoopback, listen_port);
}

TcpRelay::TcpRelay(const std::string& listen_address, uint16_t listen_port,
                   const std::string& target_address, uint16_t target_port)
    : target_address_(os::ParseIpv4(target_address).value_or(kLoopback)), target_port_(target_port) {
  if (const std::optional<os::Ipv4Address> address = os::ParseIpv4(listen_address)) {
    Listen(*address, listen_port);
  }
}

void TcpRelay::Listen(const os::Ipv4Address& address, uint16_t port) {
  if (listener_.Create(os::SocketKind::kStream) != os::kErrorSuccess ||
      listener_.SetReuseAddress(true) != os::kErrorSuccess ||
      listener_.Listen(address, port, 16) != os::kErrorSuccess) {
    return;
  }
  port_ = listener_.LocalPort();
  acceptor_.Start([this] {
    AcceptLoop();
    return 0u;
  });
}

TcpRelay::~TcpRelay() {
  listener_.Shutdown();
  acceptor_.Join(os::kInfinite);
  Cut();
}

void TcpRelay::AcceptLoop() {
  for (;;) {
    auto link = std::make_unique<Link>();
    if (listener_.Accept(&link->initiator_side) != os::kErrorSuccess) return;
    if (link->target_side.Create(os::SocketKind::kStream) != os::kErrorSuccess ||
        link->target_side.Connect(target_address_, target_port_) != os::kErrorSuccess) {
      continue;
    }
    // Started and listed under the lock: a Cut made once any byte of the link has moved waits
    // for the listing, so it never misses the link.
    std::lock_guard<std::mutex> lock(lock_);
    Link* raw = link.get();
    const size_t index = ends_.size();
    ends_.push_back(End::kOpen);
    raw->upstream.Start([this, raw, index] {
      const End end = Link::Pump(this, raw->initiator_side, raw->target_side, false);
      std::lock_guard<std::mutex> hold(lock_);
      ends_[index] = end;
      ended_.notify_all();
      return 0u;
    });
    raw->downstream.Start([this, raw] {
      Link::Pump(this, raw->target_side, raw->initiator_side, true);
      return 0u;
    });
    links_.push_back(std::move(link));
  }
}

void TcpRelay::Cut() {
  std::vector<std::unique_ptr<Link>> links;
  {
    std::lock_guard<std::mutex> lock(lock_);
    links.swap(links_);
  }
  for (auto& link : links) link->Close();
}

void TcpRelay::Keep(const char* bytes, size_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  moved_.append(bytes, size);
}

std::string TcpRelay::Moved() const {
  std::lock_guard<std::mutex> hold(lock_);
  return moved_;
}

void TcpRelay::Silence() { silenced_ = true; }

void TcpRelay::SilenceAfter(size_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  passing_ = bytes;
}

void TcpRelay::SilenceOnceAllPassed() {
  std::lock_guard<std::mutex> hold(lock_);
  if (passing_ && *passing_ == 0) silenced_ = true;
}

size_t TcpRelay::Passing(size_t size) {
  if (silenced_) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  if (!passing_) return size;
  const size_t passing = std::min(size, *passing_);
  *passing_ -= passing;
  return passing;
}

TcpRelay::End TcpRelay::InitiatorEnd(size_t index, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(lock_);
  ended_.wait_for(lock, limit, [&] { return index < ends_.size() && ends_[index] != End::kOpen; });
  return index < ends_.size() ? ends_[index] : End::kOpen;
}

}  // namespace initiator::testing
