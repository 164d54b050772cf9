/*
 * Wraps blocking TCP sockets so that callers see whole transfers, partial transfers or failure,
 * with interrupted system calls retried inside. Reads under a deadline first wait in poll, while
 * blocking writes rely on the socket's send timeout, and SetDeadline arms both. The address
 * functions all go through one lookup and one formatter, which brackets IPv6 so that a port can
 * follow. The listener must be opened before Accept, and its Shutdown leaves the descriptor open
 * until destruction.
 */
#include "platform/storage_service/iscsi/tcp_socket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace storage_service::iscsi {
namespace {

// Any family other than AF_INET is read as IPv6, so callers pass an address of one of these two.
std::string NumericAddress(const sockaddr_storage& address, uint16_t* port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    *port = ntohs(v4.sin_port);
    return text;
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
  *port = ntohs(v6.sin6_port);
  return std::string("[") + text + "]";
}

}  // namespace

TcpStream::TcpStream(int fd) : fd_(fd) {
  int on = 1;
  // Turns off Nagle's algorithm, so that a small write goes out without waiting for earlier data
  // to be acknowledged.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpStream::~TcpStream() { close(fd_); }

void TcpStream::SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
  using namespace std::chrono;
  deadline_ = deadline;
  const auto left = deadline ? duration_cast<microseconds>(*deadline - steady_clock::now())
                             : microseconds(0);
  // timeval splits the time into seconds and microseconds: 2.5 s left becomes {2, 500000}. Without
  // a deadline it is {0, 0}, which lifts an earlier send timeout.
  timeval wait{time_t(left.count() / 1000000), suseconds_t(left.count() % 1000000)};
  if (deadline && left.count() <= 0) wait = {0, 1};  // zero would mean without bound
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

// Returns true at once without a deadline, leaving the wait to recv. End of stream also counts as
// readable; the recv that follows then reports it.
bool TcpStream::WaitReadable() {
  using namespace std::chrono;
  if (!deadline_) return true;
  while (true) {
    // Worked out anew on each pass, so that signals cannot stretch the wait. The cast drops
    // fractions: 0.9 ms left becomes 0 and counts as passed.
    const auto left = duration_cast<milliseconds>(*deadline_ - steady_clock::now()).count();
    pollfd readable{fd_, POLLIN, 0};
    const int ready = left > 0 ? poll(&readable, 1, int(std::min<long long>(left, 1 << 30))) : 0;
    if (ready > 0) return true;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) deadline_passed_ = true;
    return false;
  }
}

size_t TcpStream::ReadSome(void* buffer, size_t length) {
  while (true) {
    if (!WaitReadable()) return 0;
    ssize_t got = recv(fd_, buffer, length, 0);
    if (got > 0) return size_t(got);
    if (got < 0 && errno == EINTR) continue;
    return 0;
  }
}

bool TcpStream::ReadAll(void* buffer, size_t length) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    if (!WaitReadable()) return false;
    // Without a deadline one call may wait for the full length. With one, recv takes what is there
    // and the loop returns to WaitReadable, so the deadline is checked between pieces.
    ssize_t got = recv(fd_, p, length, deadline_ ? 0 : MSG_WAITALL);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
    p += got;
    length -= size_t(got);
  }
  return true;
}

// A return of 0 means the socket's buffer is full, not that the stream ended. The pieces are left
// unchanged, so the caller has to skip what was sent before trying again.
long TcpStream::WriteSomeNow(const iovec* pieces, int count) {
  msghdr message{};
  message.msg_iov = const_cast<iovec*>(pieces);
  message.msg_iovlen = size_t(count);
  while (true) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that could end the process.
    ssize_t sent = sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) return long(sent);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

bool TcpStream::WriteAll(iovec* pieces, int count) {
  while (count > 0) {
    // If only empty pieces were left, sendmsg would send 0 bytes and the loop would make no
    // progress.
    if (pieces->iov_len == 0) {
      ++pieces;
      --count;
      continue;
    }
    msghdr message{};
    message.msg_iov = pieces;
    // sendmsg rejects more than IOV_MAX pieces in a call; the rest go out on later passes.
    message.msg_iovlen = size_t(std::min(count, IOV_MAX));
    const ssize_t sent = sendmsg(fd_, &message, MSG_NOSIGNAL);
    // An expired send timeout arrives here as EAGAIN and fails the write, possibly with part of
    // the data already sent.
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Moves the vector past what was sent. With pieces of 48 and 8192 bytes and 1048 sent, the
    // first is used up and the second starts 1000 bytes further on with 7192 left.
    for (size_t left = size_t(sent); left > 0;) {
      const size_t taken = std::min(left, pieces->iov_len);
      pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + taken;
      pieces->iov_len -= taken;
      left -= taken;
      if (pieces->iov_len == 0) {
        ++pieces;
        --count;
      }
    }
  }
  return true;
}

void TcpStream::Shutdown() { shutdown(fd_, SHUT_RDWR); }

// The address of one end of a connected socket; false when the socket has none.
static bool EndAddress(int fd, bool peer, sockaddr_storage* address) {
  socklen_t length = sizeof *address;
  auto* raw = reinterpret_cast<sockaddr*>(address);
  return (peer ? getpeername(fd, raw, &length) : getsockname(fd, raw, &length)) == 0;
}

// The numeric address of one end without port or brackets; empty when the socket has none.
static std::string EndAddressText(int fd, bool peer) {
  sockaddr_storage address{};
  if (!EndAddress(fd, peer, &address)) return {};
  uint16_t port = 0;
  std::string text = NumericAddress(address, &port);
  // Drops the brackets of IPv6: "[::1]" has 5 characters, and the 3 from index 1 are "::1".
  if (text.starts_with('[')) text = text.substr(1, text.size() - 2);
  return text;
}

std::string PeerAddress(int fd) { return EndAddressText(fd, true); }

std::string LocalAddress(int fd) { return EndAddressText(fd, false); }

std::string TcpStream::peer_address() const { return EndAddressText(fd_, true); }

std::string TcpStream::local_address() const { return EndAddressText(fd_, false); }

uint32_t TcpStream::peer_ipv4() const {
  sockaddr_storage address{};
  if (!EndAddress(fd_, true, &address) || address.ss_family != AF_INET) return 0;
  return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr;
}

std::string TcpStream::local_portal() const {
  sockaddr_storage address{};
  if (!EndAddress(fd_, false, &address)) return {};
  uint16_t port = 0;
  std::string text = NumericAddress(address, &port);
  return text + ":" + std::to_string(port);
}

TcpListenSocket::~TcpListenSocket() {
  if (fd_ >= 0) close(fd_);
}

bool TcpListenSocket::Open(const std::string& address, uint16_t port, std::string* error) {
  sockaddr_storage bound{};
  socklen_t bound_length = 0;
  // Both pointers view the same storage; the address form that parses decides which layout is
  // filled in and which family the socket gets.
  auto* v4 = reinterpret_cast<sockaddr_in*>(&bound);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&bound);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    bound_length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    bound_length = sizeof *v6;
  } else {
    *error = "cannot listen for iSCSI on '" + address + "': not a numeric address";
    return false;
  }
  // The message is built before close, which could change errno. Setting fd_ to -1 keeps the
  // destructor from closing the descriptor again.
  auto fail = [&](const char* what) {
    *error = std::string("cannot ") + what + " iSCSI listener on " + address + " port " +
             std::to_string(port) + ": " + std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  };
  fd_ = socket(bound.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return fail("create");
  int on = 1;
  // Lets a restarted listener bind while connections of the previous one linger in TIME_WAIT.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&bound), bound_length) != 0) return fail("bind");
  if (listen(fd_, 64) != 0) return fail("listen on");
  // Asks the system for the bound address, since with port 0 the number is chosen during bind.
  sockaddr_storage actual{};
  EndAddress(fd_, false, &actual);
  NumericAddress(actual, &port_);
  return true;
}

int TcpListenSocket::Accept() {
  while (true) {
    int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    // ECONNABORTED concerns one client that left before it was accepted, so the listener carries
    // on.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Out of descriptors or memory: back off briefly instead of spinning on the backlog.
      poll(nullptr, 0, 100);
      continue;
    }
    return -1;
  }
}

void TcpListenSocket::Shutdown() {
  // Closing here instead would free the descriptor number for reuse while another thread may still
  // be in Accept with it.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

}  // namespace storage_service::iscsi
