#include "foundation/network/icmp_echo.h"

#include <time.h>  // before linux/errqueue.h, which needs struct timespec

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "foundation/logging/log_sink.h"
#include "platform/os/net.h"

namespace {

// The request's payload: the 11 characters "Data Buffer", a zero byte and 20 more zero bytes.
constexpr std::size_t kPayloadSize = 32;
constexpr char kPayloadText[] = "Data Buffer";

// Closes the socket when the request is done.
class IcmpSocket {
 public:
  IcmpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)) {}
  ~IcmpSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool IsForbidden(int error) {
  return error == EACCES || error == EPERM || error == EPROTONOSUPPORT || error == EAFNOSUPPORT;
}

// An error queued on the socket that an ICMP message caused: some host answered.
bool ReadIcmpError(int fd) {
  char control[512];
  char data[64];
  iovec io{data, sizeof(data)};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof(control);
  if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
  for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
    if (item->cmsg_level != IPPROTO_IP || item->cmsg_type != IP_RECVERR) continue;
    sock_extended_err error;
    std::memcpy(&error, CMSG_DATA(item), sizeof(error));
    if (error.ee_origin == SO_EE_ORIGIN_ICMP) return true;
  }
  return false;
}

// Waits for the reply to the request sent on `fd`: true when one came, false after the time-out
// or a failure, with the error in `error`.
bool AwaitReply(int fd, std::uint32_t timeoutMs, std::uint32_t* error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      *error = os::ErrorFromErrno(errno);
      return false;
    }
    if (ready == 0) break;
    if ((wait.revents & POLLERR) != 0 && ReadIcmpError(fd)) return true;
    if ((wait.revents & POLLIN) != 0) {
      unsigned char reply[256];
      const ssize_t size = ::recv(fd, reply, sizeof(reply), MSG_DONTWAIT);
      // The kernel hands this socket only the replies that carry its own identifier.
      if (size >= static_cast<ssize_t>(sizeof(icmphdr))) return true;
    }
  }
  *error = kPingTimedOutError;
  return false;
}

}  // namespace

PingOutcome PingHost(std::string_view address, std::uint32_t timeoutMs) {
  ILogSink& log = ProcessLogSink();
  const std::string text(address);
  const auto target = os::ParseIpv4(text);
  if (!target) {
    log.Error(">>IsComputerPing failed! usage " + text + " IP address");
    return PingOutcome::kUnknown;
  }
  IcmpSocket icmp;
  if (icmp.fd() < 0) {
    const int error = errno;
    log.Error(">>IsComputerPing failed! Unable to open handle. " +
              std::to_string(static_cast<int>(os::ErrorFromErrno(error))));
    if (IsForbidden(error)) {
      log.Error(">>IsComputerPing: this user may not open ICMP datagram sockets "
                "(net.ipv4.ping_group_range), so whether " + text + " answers is unknown");
      return PingOutcome::kUnknown;
    }
    return PingOutcome::kNoReply;
  }
  const int on = 1;
  ::setsockopt(icmp.fd(), IPPROTO_IP, IP_RECVERR, &on, sizeof(on));

  unsigned char request[sizeof(icmphdr) + kPayloadSize] = {};
  icmphdr header{};
  header.type = ICMP_ECHO;  // the kernel fills in the identifier and the checksum
  header.un.echo.sequence = htons(1);
  std::memcpy(request, &header, sizeof(header));
  std::memcpy(request + sizeof(header), kPayloadText, sizeof(kPayloadText) - 1);

  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = *target;
  std::uint32_t error = 0;
  const bool sent = ::sendto(icmp.fd(), request, sizeof(request), 0,
                             reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) >= 0;
  if (!sent) error = os::ErrorFromErrno(errno);
  if (sent && AwaitReply(icmp.fd(), timeoutMs, &error)) return PingOutcome::kReplied;
  log.Error(">>IsComputerPing failed! pIcmpSendEcho return error " +
            std::to_string(static_cast<int>(error)));
  return PingOutcome::kNoReply;
}

bool IsComputerPing(std::string_view address) { return PingHost(address) == PingOutcome::kReplied; }
