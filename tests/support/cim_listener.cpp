/*
 * Plays a scripted HTTP server on loopback, taking one connection at a time on a single thread.
 * The constructor binds and starts that thread; Run picks a manner for each connection and stores
 * a request before replying. Counts and requests change under lock_ and are announced through
 * arrived_, on which the waiting methods sleep.
 */
#include "tests/support/cim_listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace test_support {

CimListener::CimListener(std::vector<Manner> script) : script_(std::move(script)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(fd_, 16);
  // The port was left 0, so the kernel chose one; it is read back here.
  socklen_t length = sizeof address;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

CimListener::~CimListener() {
  // Set before the shutdown that wakes the thread out of accept4, so a connection taken from here
  // on is closed unserved.
  stopping_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  // Joined before fd_ is closed, so the thread cannot accept on a reused descriptor number; held_
  // then needs no lock.
  thread_.join();
  ::close(fd_);
  for (const int held : held_) ::close(held);
}

std::string CimListener::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> CimListener::requests() {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_;
}

std::vector<std::string> CimListener::WaitForRequests(size_t count) {
  std::unique_lock<std::mutex> hold(lock_);
  arrived_.wait_for(hold, std::chrono::seconds(60), [&] { return requests_.size() >= count; });
  return requests_;
}

bool CimListener::WaitForConnections(size_t count) {
  std::unique_lock<std::mutex> hold(lock_);
  return arrived_.wait_for(hold, std::chrono::seconds(60), [&] { return connections_.load() >= count; });
}

std::string CimListener::ReadRequest(int client) {
  std::string request;
  char chunk[65536];
  size_t expected = std::string::npos;
  while (expected == std::string::npos || request.size() < expected) {
    pollfd readable{client, POLLIN, 0};
    if (::poll(&readable, 1, 30000) != 1) break;
    const ssize_t got = ::read(client, chunk, sizeof chunk);
    if (got <= 0) break;
    request.append(chunk, static_cast<size_t>(got));
    const size_t head_end = request.find("\r\n\r\n");
    if (expected == std::string::npos && head_end != std::string::npos) {
      const size_t length_at = request.find("Content-Length: ");
      // A head ending at 120 with a Content-Length of 50 gives 120 + 4 + 50 = 174 bytes; a header
      // that is absent or first found past the head counts as no body.
      expected = head_end + 4 + (length_at < head_end ? std::stoul(request.substr(length_at + 16)) : 0);
    }
  }
  return request;
}

void CimListener::Run() {
  for (;;) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    if (stopping_) {
      ::close(client);
      return;
    }
    // Needs a script of at least one manner. With two, connections 0, 1, 2 take entries 0, 1, 1.
    const Manner manner = script_[std::min(connections_.load(), script_.size() - 1)];
    {
      // The count is atomic, yet raised under the lock so that a waiter between its check and its
      // sleep cannot miss the notice.
      std::lock_guard<std::mutex> hold(lock_);
      ++connections_;
    }
    arrived_.notify_all();
    if (manner == Manner::kCloseAtOnce) {
      ::close(client);
      continue;
    }
    if (manner == Manner::kHang) {
      held_.push_back(client);
      continue;
    }
    // Kept before the answer goes: a sender that has its answer finds its request here.
    std::string request = ReadRequest(client);
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(std::move(request));
    }
    arrived_.notify_all();
    const std::string answer = manner == Manner::kAnswer
                                   ? "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                                   : "HTTP/1.1 500 Broken\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::write(client, answer.data(), answer.size());
    ::close(client);
  }
}

}  // namespace test_support
