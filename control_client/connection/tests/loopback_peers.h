#pragma once

// Peers on loopback that the real control listener cannot play: a server that greets and then
// misbehaves as scripted, and a relay that alters the server's next bytes on request.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/net.h"

namespace control_test {

inline const os::Ipv4Address kLoopback = *os::ParseIpv4("127.0.0.1");

// Accepts one connection, sends `greeting` (nothing when empty), reads one command line and
// then does what `then` says: send those bytes and keep the connection open, close, or send
// them and close.
class ScriptedPeer {
 public:
  enum class Then { kSend, kClose, kSendAndClose };

  ScriptedPeer(std::string greeting, Then then, std::string bytes = "")
      : greeting_(std::move(greeting)), then_(then), bytes_(std::move(bytes)) {
    listener_.Create(os::SocketKind::kStream);
    listener_.Listen(kLoopback, 0, 1);
    port_ = listener_.LocalPort();
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedPeer() {
    listener_.Shutdown();
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    changed_.notify_all();
    client_.Shutdown();
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  // Waits until the peer has read a command line and acted on it; the line it read.
  std::string AwaitCommand() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return acted_; });
    return command_;
  }

 private:
  void Serve() {
    if (listener_.Accept(&client_) != os::kErrorSuccess) return;
    if (!greeting_.empty()) client_.SendAll(greeting_.data(), greeting_.size());
    std::string line;
    char byte;
    while (line.find('\n') == std::string::npos && client_.Receive(&byte, 1) == 1) {
      line.push_back(byte);
    }
    if (then_ != Then::kClose) client_.SendAll(bytes_.data(), bytes_.size());
    if (then_ != Then::kSend) client_.Shutdown();
    std::unique_lock<std::mutex> hold(lock_);
    command_ = line;
    acted_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return done_; });
  }

  std::string greeting_;
  Then then_;
  std::string bytes_;
  os::Socket listener_;
  os::Socket client_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool acted_ = false;
  bool done_ = false;
  std::string command_;
};

// Relays one connection to `port` and, after TamperNextReply, flips one bit of the next bytes
// the server sends.
class TamperingRelay {
 public:
  explicit TamperingRelay(std::uint16_t serverPort) : serverPort_(serverPort) {
    listener_.Create(os::SocketKind::kStream);
    listener_.Listen(kLoopback, 0, 1);
    port_ = listener_.LocalPort();
    accept_ = std::thread([this] { Accept(); });
  }
  ~TamperingRelay() {
    listener_.Shutdown();
    client_.Shutdown();
    server_.Shutdown();
    accept_.join();
    if (up_.joinable()) up_.join();
    if (down_.joinable()) down_.join();
  }
  std::uint16_t port() const { return port_; }
  void TamperNextReply() { tamper_.store(true); }

 private:
  void Accept() {
    if (listener_.Accept(&client_) != os::kErrorSuccess) return;
    server_.Create(os::SocketKind::kStream);
    if (server_.Connect(kLoopback, serverPort_) != os::kErrorSuccess) return;
    up_ = std::thread([this] { Pump(client_, server_, false); });
    down_ = std::thread([this] { Pump(server_, client_, true); });
  }
  void Pump(os::Socket& from, os::Socket& to, bool fromServer) {
    char buffer[65536];
    for (;;) {
      const long got = from.Receive(buffer, sizeof buffer);
      if (got <= 0) break;
      if (fromServer && tamper_.exchange(false)) buffer[got / 2] ^= 0x10;
      if (to.SendAll(buffer, static_cast<std::size_t>(got)) < 0) break;
    }
    to.Shutdown();
  }

  std::uint16_t serverPort_;
  os::Socket listener_;
  os::Socket client_;
  os::Socket server_;
  std::uint16_t port_ = 0;
  std::atomic<bool> tamper_{false};
  std::thread accept_;
  std::thread up_;
  std::thread down_;
};

}  // namespace control_test
