/*
 * Wraps IPv4 sockets, name lookups and address text so that callers meet the project's error codes
 * instead of errno. A Socket owns one descriptor, or holds -1, and gets it from Create, from
 * another socket's Accept or by a move. Its set-up, wait and transfer calls leave a failure as the
 * thread's error, and those that return a count give -1 with it. Addresses stay in network byte
 * order throughout, while callers pass and get ports in host order.
 */
#include "platform/os/net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "platform/os/host.h"

namespace os {
namespace {

// On a socket, EAGAIN is the socket library's "would block"; elsewhere it is a lack of system
// resources (a process or thread the system cannot make now).
ErrorCode SetSocketErrorFromErrno(int errno_value) {
  if (errno_value == EAGAIN || errno_value == EWOULDBLOCK) return SetThreadError(kErrorSocketWouldBlock);
  return SetThreadErrorFromErrno(errno_value);
}

// A receive or send that ran into its SO_RCVTIMEO/SO_SNDTIMEO reports EAGAIN on a blocking
// socket; the socket library reports that as a time-out, a non-blocking socket as "would block".
ErrorCode SetSocketError(int errno_value, bool blocking_timeout) {
  if (blocking_timeout && (errno_value == EAGAIN || errno_value == EWOULDBLOCK)) {
    return SetThreadError(kErrorConnectionTimedOut);
  }
  return SetSocketErrorFromErrno(errno_value);
}

// When the flags cannot be read the socket counts as non-blocking, so EAGAIN is then reported as
// "would block".
bool IsBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && (flags & O_NONBLOCK) == 0;
}

// Only the port is converted; the address already has network byte order.
sockaddr_in MakeAddress(Ipv4Address address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = address;
  return result;
}

ErrorCode SetTimeoutOption(int fd, int option, std::uint32_t milliseconds) {
  timeval value{};
  // 1500 ms gives 1 s and 500000 us. For these options the kernel takes 0 as no time limit, not as
  // an immediate return.
  value.tv_sec = milliseconds / 1000;
  value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  if (setsockopt(fd, SOL_SOCKET, option, &value, sizeof value) != 0) {
    return SetSocketErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

// Waits up to `milliseconds` for `events` on one descriptor, across signal interruptions: the
// number of ready descriptors (0 on time-out), or -1 with the thread's error set.
int PollOne(int fd, short events, std::uint32_t milliseconds) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    // A value above INT32_MAX turns negative in the cast, which poll takes as no limit.
    ready = poll(&entry, 1, static_cast<int>(milliseconds));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) SetSocketErrorFromErrno(errno);
  return ready;
}

ReadWait WaitReady(int fd, short events, std::uint32_t milliseconds) {
  if (fd < 0) {
    SetThreadError(kErrorNotSocket);
    return ReadWait::kFailed;
  }
  const int ready = PollOne(fd, events, milliseconds);
  if (ready < 0) return ReadWait::kFailed;
  if (ready == 0) return ReadWait::kTimedOut;
  // Stands for "ready" in either direction, WaitWritable included. poll also counts an error or a
  // hang-up as ready, so the next transfer on the socket may still fail. A time-out, unlike a
  // failure, sets no thread error.
  return ReadWait::kReadable;
}

}  // namespace

std::optional<Ipv4Address> ParseIpv4(std::string_view text) {
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  in_addr parsed{};
  // inet_aton also takes short forms: "127.1" gives 127.0.0.1.
  if (inet_aton(std::string(text).c_str(), &parsed) == 0) return std::nullopt;
  if (parsed.s_addr == INADDR_NONE) return std::nullopt;
  return parsed.s_addr;
}

std::string FormatIpv4(Ipv4Address address) {
  const auto* octets = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
         std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

ErrorCode ResolveIpv4(std::string_view name, std::vector<Ipv4Address>* addresses) {
  // Cleared first, so that a failed lookup leaves an empty list and not the addresses of an
  // earlier one.
  addresses->clear();
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return SetThreadError(kErrorHostNotFound);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type and protocol keeps getaddrinfo from listing the same address once for
  // each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* answers = nullptr;
  if (getaddrinfo(std::string(name).c_str(), nullptr, &hints, &answers) != 0) {
    return SetThreadError(kErrorHostNotFound);
  }
  for (const addrinfo* entry = answers; entry != nullptr; entry = entry->ai_next) {
    // The lookup asks for any family, and other families are dropped here; a name that has only
    // IPv6 addresses therefore ends as kErrorHostNotFound.
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    addresses->push_back(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
  }
  freeaddrinfo(answers);
  if (addresses->empty()) return SetThreadError(kErrorHostNotFound);
  return kErrorSuccess;
}

std::string ReverseLookup(Ipv4Address address) {
  const sockaddr_in socket_address = MakeAddress(address, 0);
  char host[NI_MAXHOST] = {};
  // NI_NAMEREQD makes an address without a name a failure; otherwise getnameinfo would give the
  // address back as digits, and callers could not tell it from a name.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&socket_address), sizeof socket_address,
                  host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0) {
    return "";
  }
  return host;
}

std::vector<Ipv4Address> LocalHostAddresses() {
  std::vector<Ipv4Address> addresses;
  const std::string name = HostName();
  // The result is not checked: a lookup that fails leaves the list empty, though it does set the
  // thread's error.
  if (!name.empty()) ResolveIpv4(name, &addresses);
  return addresses;
}

std::vector<Ipv4Address> LocalInterfaceAddresses() {
  std::vector<Ipv4Address> addresses;
  ifaddrs* table = nullptr;
  if (getifaddrs(&table) != 0) return addresses;
  for (const ifaddrs* entry = table; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr. One with several addresses has an entry
    // for each, and loopback is listed too.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
  }
  freeifaddrs(table);
  return addresses;
}

Socket::~Socket() { Close(); }

// The source is left with -1, so that one object alone closes the descriptor.
Socket::Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ErrorCode Socket::Create(SocketKind kind) {
  // The old descriptor goes first, so the object holds none when the creation fails.
  Close();
  const int type = kind == SocketKind::kStream ? SOCK_STREAM : SOCK_DGRAM;
  // SOCK_CLOEXEC keeps the descriptor out of programs that this process starts with exec.
  fd_ = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return SetSocketErrorFromErrno(errno);
  return kErrorSuccess;
}

void Socket::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

ErrorCode Socket::SetBlocking(bool blocking) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  const int flags = fcntl(fd_, F_GETFL, 0);
  if (flags < 0) return SetSocketErrorFromErrno(errno);
  // Changes one bit of the flags read above and keeps the others.
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  if (fcntl(fd_, F_SETFL, wanted) != 0) return SetSocketErrorFromErrno(errno);
  return kErrorSuccess;
}

ErrorCode Socket::SetReceiveTimeout(std::uint32_t milliseconds) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  return SetTimeoutOption(fd_, SO_RCVTIMEO, milliseconds);
}

ErrorCode Socket::SetSendTimeout(std::uint32_t milliseconds) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  return SetTimeoutOption(fd_, SO_SNDTIMEO, milliseconds);
}

// Has to be set before Bind or Listen to have an effect on them; it lets a server take its port
// again while old connections are still in TIME_WAIT.
ErrorCode Socket::SetReuseAddress(bool reuse) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  const int value = reuse ? 1 : 0;
  if (setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) != 0) {
    return SetSocketErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

// Without this option the kernel refuses a send to a broadcast address with EACCES.
ErrorCode Socket::SetBroadcast(bool broadcast) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  const int value = broadcast ? 1 : 0;
  if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) {
    return SetSocketErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

ErrorCode Socket::Bind(Ipv4Address address, std::uint16_t port) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  const sockaddr_in local = MakeAddress(address, port);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return SetSocketErrorFromErrno(errno);
  }
  return kErrorSuccess;
}

long Socket::SendTo(const void* data, std::size_t size, Ipv4Address address, std::uint16_t port) {
  if (fd_ < 0) {
    SetThreadError(kErrorNotSocket);
    return -1;
  }
  const sockaddr_in target = MakeAddress(address, port);
  for (;;) {
    const ssize_t sent = ::sendto(fd_, data, size, MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno == EINTR) continue;
    // The socket's mode decides what EAGAIN means: a send time-out when it blocks, "would block"
    // when it does not.
    SetSocketError(errno, IsBlocking(fd_));
    return -1;
  }
}

long Socket::ReceiveFrom(void* buffer, std::size_t size, Ipv4Address* sender,
                         std::uint16_t* sender_port) {
  if (fd_ < 0) {
    SetThreadError(kErrorNotSocket);
    return -1;
  }
  for (;;) {
    // Made anew for each try, since recvfrom reads the length as the room there is and writes the
    // real length back.
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t received =
        ::recvfrom(fd_, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // 0 is a valid result, an empty datagram. A datagram longer than `size` is cut, and its rest
    // is lost. Either sender pointer may be null.
    if (received >= 0) {
      if (sender != nullptr) *sender = from.sin_addr.s_addr;
      if (sender_port != nullptr) *sender_port = ntohs(from.sin_port);
      return static_cast<long>(received);
    }
    if (errno == EINTR) continue;
    SetSocketError(errno, IsBlocking(fd_));
    return -1;
  }
}

ReadWait Socket::WaitReadable(std::uint32_t milliseconds) { return WaitReady(fd_, POLLIN, milliseconds); }

ReadWait Socket::WaitWritable(std::uint32_t milliseconds) { return WaitReady(fd_, POLLOUT, milliseconds); }

ErrorCode Socket::Connect(Ipv4Address address, std::uint16_t port) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  const sockaddr_in target = MakeAddress(address, port);
  int result;
  do {
    result = ::connect(fd_, reinterpret_cast<const sockaddr*>(&target), sizeof target);
  } while (result != 0 && errno == EINTR && IsBlocking(fd_));
  if (result == 0) return kErrorSuccess;
  // The connection of a non-blocking socket has only started here; WaitConnected tells how it
  // ends.
  if (errno == EINPROGRESS) return SetThreadError(kErrorSocketWouldBlock);
  return SetSocketErrorFromErrno(errno);
}

ConnectWait Socket::WaitConnected(std::uint32_t milliseconds) {
  if (fd_ < 0) {
    SetThreadError(kErrorNotSocket);
    return ConnectWait::kFailed;
  }
  const int ready = PollOne(fd_, POLLOUT, milliseconds);
  if (ready < 0) return ConnectWait::kFailed;
  if (ready == 0) {
    // The attempt itself is not cancelled by the time-out, so the caller can wait again or close
    // the socket.
    SetThreadError(kErrorConnectionTimedOut);
    return ConnectWait::kTimedOut;
  }
  // A socket becomes writable when its connection fails as well as when it succeeds. SO_ERROR
  // tells the two apart, and reading it clears it, so the value has to be used here.
  int pending = 0;
  socklen_t length = sizeof pending;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
    SetSocketErrorFromErrno(errno);
    return ConnectWait::kFailed;
  }
  if (pending != 0) {
    SetSocketErrorFromErrno(pending);
    return ConnectWait::kFailed;
  }
  return ConnectWait::kConnected;
}

ErrorCode Socket::Listen(Ipv4Address address, std::uint16_t port, int backlog) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  const sockaddr_in local = MakeAddress(address, port);
  // Binds by itself, so Bind is not called before it: Linux refuses to bind a socket a second
  // time. With port 0 the kernel picks a port, which LocalPort then gives.
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    return SetSocketErrorFromErrno(errno);
  }
  if (::listen(fd_, backlog) != 0) return SetSocketErrorFromErrno(errno);
  return kErrorSuccess;
}

ErrorCode Socket::Accept(Socket* accepted) {
  if (fd_ < 0) return SetThreadError(kErrorNotSocket);
  for (;;) {
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
      // Closed only once there is a new connection, so a failed Accept leaves `accepted` as it
      // was.
      accepted->Close();
      accepted->fd_ = fd;
      return kErrorSuccess;
    }
    // ECONNABORTED means that this client gave up before it was accepted, which says nothing about
    // the next one.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    // A listening socket that was shut down reports EINVAL from then on.
    if (errno == EINVAL) return SetThreadError(kErrorOperationAborted);
    return SetSocketErrorFromErrno(errno);
  }
}

long Socket::SendSome(const void* data, std::size_t size) {
  if (fd_ < 0) {
    SetThreadError(kErrorNotSocket);
    return -1;
  }
  for (;;) {
    // MSG_NOSIGNAL turns the SIGPIPE of a connection that the peer has closed, which would end the
    // process by default, into an EPIPE error. The count may be less than `size`.
    const ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno == EINTR) continue;
    SetSocketError(errno, IsBlocking(fd_));
    return -1;
  }
}

long Socket::SendAll(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    // Goes on where the last send stopped: if 6 of 10 bytes went out, the next call gets bytes + 6
    // and size 4. A failure part way gives -1 without telling how much was sent. With size 0 the
    // socket is not touched and the result is 0.
    const long sent = SendSome(bytes + done, size - done);
    if (sent < 0) return -1;
    done += static_cast<std::size_t>(sent);
  }
  return static_cast<long>(done);
}

long Socket::Receive(void* buffer, std::size_t size) {
  if (fd_ < 0) {
    SetThreadError(kErrorNotSocket);
    return -1;
  }
  for (;;) {
    const ssize_t received = ::recv(fd_, buffer, size, 0);
    // On a stream, 0 for a `size` above 0 means that the peer has finished sending.
    if (received >= 0) return static_cast<long>(received);
    if (errno == EINTR) continue;
    SetSocketError(errno, IsBlocking(fd_));
    return -1;
  }
}

void Socket::Shutdown() {
  // Keeps the descriptor open, so its number cannot pass to another file while a thread still
  // waits on it. On Linux a blocked Receive then returns, and a blocked Accept gives
  // kErrorOperationAborted.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

std::uint16_t Socket::LocalPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // 0 stands for a closed socket or a failed query, and the thread's error is not set.
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

Ipv4Address Socket::PeerAddress() const {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  return peer.sin_addr.s_addr;
}

}  // namespace os
