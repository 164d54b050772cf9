/*
 * Implements the listening socket and the plain TCP stream over POSIX sockets. Listener::open
 * resolves a numeric address, binds and listens; accept_connection then hands out connected
 * descriptors that belong to the caller. Passing one to make_tcp_stream moves that ownership into
 * a Tcp_Stream, whose destructor closes it. Calls cut short by a signal are repeated, so callers
 * see only real results.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cim/http/listener.h"
#include "platform/cim/http/stream.h"

namespace cimhttp {
namespace {

class Tcp_Stream final : public Stream {
 public:
  explicit Tcp_Stream(int fd) : fd_(fd) {}
  ~Tcp_Stream() override { ::close(fd_); }

  size_t read_some(void* buffer, size_t size) override {
    while (true) {
      ssize_t n = ::recv(fd_, buffer, size, 0);
      if (n >= 0) return static_cast<size_t>(n);
      // Time-outs and connection errors come back as 0, just like an orderly close by the peer;
      // the caller has to tell them apart.
      if (errno != EINTR) return 0;
    }
  }

  void set_read_timeout(std::chrono::milliseconds wait) override { set_receive_timeout(fd_, wait); }

  bool write_all(const void* data, size_t size) override {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
      // would by default end the process. A send may take only part of the data, so the loop moves
      // on by what was accepted.
      ssize_t n = ::send(fd_, at, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  // Shuts down without closing: a blocked recv or send returns, while the descriptor number stays
  // reserved until the destructor and cannot be reused under the thread still working with it.
  void interrupt() override { ::shutdown(fd_, SHUT_RDWR); }

  std::string peer() const override { return peer_address(fd_); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Stream> make_tcp_stream(int fd) { return std::make_unique<Tcp_Stream>(fd); }

void set_receive_timeout(int fd, std::chrono::milliseconds wait) {
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
  // Splits the wait into seconds and microseconds: 1,500 ms becomes 1 and 500,000. Zero in both
  // means no bound to the socket.
  timeval bound{static_cast<time_t>(micro / 1000000), static_cast<suseconds_t>(micro % 1000000)};
  if (wait.count() > 0 && micro == 0) bound.tv_usec = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
}

std::string peer_address(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "?";
  char host[NI_MAXHOST] = "?";
  ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
  return host;
}

Listener::~Listener() { close(); }

bool Listener::open(const std::string& address, int port, std::string* error) {
  // Opening again gives up the socket held before, even if the new attempt fails.
  close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST keeps getaddrinfo from a name lookup, so a host name is reported as an error.
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    *error = "cannot listen on " + address + ":" + service + ": " + ::gai_strerror(rc);
    return false;
  }
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
    *error = "cannot listen on " + address + ":" + service + ": " + std::strerror(errno);
    // Closed only after the message is built, since close may change errno.
    if (fd >= 0) ::close(fd);
    ::freeaddrinfo(found);
    return false;
  }
  ::freeaddrinfo(found);
  // With port 0 the system picks the port, so the real one is read back from the bound socket.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  fd_ = fd;
  return true;
}

int Listener::accept_connection() {
  while (true) {
    // Sets close-on-exec in the same step as accepting, so a program started by another thread
    // meanwhile cannot inherit the connection.
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      // Turns off Nagle's algorithm, so that small writes go out without waiting for earlier data
      // to be acknowledged.
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return fd;
    }
    if (errno != EINTR) return -1;
  }
}

void Listener::close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the listener closed, so a repeated call, or the destructor after close, does not close a
  // number that may by then belong to another socket.
  fd_ = -1;
}

}  // namespace cimhttp
