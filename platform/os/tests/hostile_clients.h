#pragma once

// What the tests of the listening servers need to attack them from loopback as an outside
// client would: a raw TCP client that connects from a chosen loopback address (so a flood and
// a well-behaved client count as different peers), the calling process's thread count and
// resident memory from /proc/self, and a server run in a forked child under resource limits.
// One owner, one thread each.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace os::testing {

// A blocking TCP client whose every wait is bounded by `patience`, so a test fails instead of
// hanging when the server does not answer.
class LoopbackClient {
 public:
  // Connects from `from` (any port) to 127.0.0.1:`port`; connected() tells whether it did.
  explicit LoopbackClient(std::uint16_t port, const char* from = "127.0.0.1",
                          std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    timeval wait{static_cast<time_t>(patience.count() / 1000),
                 static_cast<suseconds_t>(patience.count() % 1000 * 1000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0;
  }
  ~LoopbackClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackClient(LoopbackClient&& other) noexcept
      : fd_(other.fd_), connected_(other.connected_), received_(std::move(other.received_)) {
    other.fd_ = -1;
  }
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  // Sends all of `text`; false when the server closed or the send ran out of patience.
  bool Send(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t sent = ::send(fd_, text.data() + at, text.size() - at, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      at += static_cast<std::size_t>(sent);
    }
    return true;
  }
  // Everything received up to and including the first `end` (taken out of what is kept); ""
  // when the connection closed or the patience ran out first.
  std::string ReceiveThrough(const std::string& end) {
    for (;;) {
      const std::size_t at = received_.find(end);
      if (at != std::string::npos) {
        std::string text = received_.substr(0, at + end.size());
        received_.erase(0, at + end.size());
        return text;
      }
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return "";
      received_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // Whether the server ended the connection (orderly or by reset) within the patience; what it
  // sent before is dropped.
  bool ClosedByServer() {
    for (;;) {
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got == 0) return true;
      if (got < 0) return errno == ECONNRESET || errno == EPIPE;
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string received_;
};

// A number from /proc/self/status ("Threads", "VmRSS" in KiB, "VmSize" in KiB); 0 if absent.
inline long ProcessStatus(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return 0;
}

// A server run in a forked child: `serve` starts it there and returns the port to report
// (0: it could not start), then the child waits for the parent's commands on a socket; each
// command byte runs `command` in the child, which answers with one byte. The child is killed
// when the object goes. Fork only while the test process runs no threads of its own.
class ForkedServer {
 public:
  using Serve = std::function<std::uint16_t()>;
  using Command = std::function<char(char)>;

  ForkedServer(const Serve& serve, const Command& command = {}) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      const std::uint16_t port = serve();
      Write(ends[1], &port, sizeof port);
      char byte;
      while (::recv(ends[1], &byte, 1, 0) == 1) {
        const char answer = command ? command(byte) : byte;
        Write(ends[1], &answer, 1);
      }
      ::_exit(0);
    }
    ::close(ends[1]);
    channel_ = ends[0];
    if (pid_ > 0 && ::recv(channel_, &port_, sizeof port_, MSG_WAITALL) != sizeof port_) port_ = 0;
  }
  ~ForkedServer() {
    if (channel_ >= 0) ::close(channel_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ForkedServer(const ForkedServer&) = delete;
  ForkedServer& operator=(const ForkedServer&) = delete;

  std::uint16_t port() const { return port_; }
  // Runs a command in the child; its answer, or 0 when the child has died.
  char Ask(char byte) {
    char answer = 0;
    if (::send(channel_, &byte, 1, MSG_NOSIGNAL) != 1 || ::recv(channel_, &answer, 1, 0) != 1) return 0;
    return answer;
  }
  // Whether the child is still running (it did not die of an abort or any other end). A child
  // that ended is left unreaped, so its number stays its own until the object kills and reaps
  // it: reaped here, the kill would reach whatever process the kernel gave the number next.
  bool Alive() {
    siginfo_t info{};
    return pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  pid_t pid() const { return pid_; }

 private:
  static void Write(int fd, const void* data, std::size_t size) {
    if (::send(fd, data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) ::_exit(3);
  }

  pid_t pid_ = -1;
  int channel_ = -1;  // a socket pair's end: a dead child makes a send fail, not a signal
  std::uint16_t port_ = 0;
};

// Sets a soft resource limit of the calling process (the hard one stays); false on failure.
inline bool SetSoftLimit(int resource, rlim_t value) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return false;
  limit.rlim_cur = value;
  return ::setrlimit(resource, &limit) == 0;
}

// Makes every later thread creation of this (forked, test-only) process fail until
// AllowNewThreads: first parks threads on the stacks the C library keeps for reuse (a forked
// child inherits the parent's), then limits the address space to what is mapped now and half
// a MiB, which no new thread stack fits in. The parked threads never end.
inline bool ForbidNewThreads() {
  for (int i = 0; i < 16; ++i) {
    pthread_t parked;
    if (::pthread_create(&parked, nullptr, [](void*) -> void* { for (;;) ::pause(); }, nullptr) != 0) {
      return false;
    }
    ::pthread_detach(parked);
  }
  return SetSoftLimit(RLIMIT_AS, static_cast<rlim_t>(ProcessStatus("VmSize") + 512) << 10);
}

inline bool AllowNewThreads() { return SetSoftLimit(RLIMIT_AS, RLIM_INFINITY); }

}  // namespace os::testing
