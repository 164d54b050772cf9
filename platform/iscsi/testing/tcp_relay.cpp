#include "platform/iscsi/testing/tcp_relay.h"

namespace initiator::testing {

namespace {
const os::Ipv4Address kLoopback = *os::ParseIpv4("127.0.0.1");
}

struct TcpRelay::Link {
  os::Socket initiator_side;
  os::Socket target_side;
  os::Thread upstream;
  os::Thread downstream;

  static uint32_t Pump(os::Socket& from, os::Socket& to) {
    char buffer[65536];
    for (;;) {
      const long got = from.Receive(buffer, sizeof buffer);
      if (got <= 0 || to.SendAll(buffer, size_t(got)) < 0) break;
    }
    from.Shutdown();
    to.Shutdown();
    return 0;
  }

  void Close() {
    initiator_side.Shutdown();
    target_side.Shutdown();
    upstream.Join(os::kInfinite);
    downstream.Join(os::kInfinite);
  }
};

TcpRelay::TcpRelay(uint16_t target_port, uint16_t listen_port) : target_port_(target_port) {
  if (listener_.Create(os::SocketKind::kStream) != os::kErrorSuccess ||
      listener_.SetReuseAddress(true) != os::kErrorSuccess ||
      listener_.Listen(kLoopback, listen_port, 16) != os::kErrorSuccess) {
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
        link->target_side.Connect(kLoopback, target_port_) != os::kErrorSuccess) {
      continue;
    }
    // Started and listed under the lock: a Cut made once any byte of the link has moved waits
    // for the listing, so it never misses the link.
    std::lock_guard<std::mutex> lock(lock_);
    Link* raw = link.get();
    raw->upstream.Start([raw] { return Link::Pump(raw->initiator_side, raw->target_side); });
    raw->downstream.Start([raw] { return Link::Pump(raw->target_side, raw->initiator_side); });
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

}  // namespace initiator::testing
