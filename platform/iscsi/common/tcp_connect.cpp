/*
 * Opens the TCP connection itself, then places it under a libiscsi context. ConnectTcp makes the
 * socket, which gives control over the local address, the deadline and the abort.
 * HandSocketToContext then lets libiscsi start a connection to a throwaway loopback listener and
 * swaps the real socket in under the descriptor number libiscsi holds. ConnectTcp must have
 * succeeded first; the hand-over takes ownership of its socket and closes that descriptor on every
 * path.
 */
#include "platform/iscsi/common/tcp_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <iscsi/iscsi.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/iscsi/common/login_abort.h"
#include "platform/os/clock.h"
#include "platform/os/net.h"

namespace initiator {
namespace {

// Upper bound of one poll, so that an abort without an event descriptor is noticed within 100 ms.
constexpr int kLongestPollMs = 100;

std::string Endpoint(os::Ipv4Address address, uint16_t port) {
  return os::FormatIpv4(address) + ":" + std::to_string(port);
}

// The address is already in network byte order and is stored as it is; only the port is converted.
sockaddr_in SocketAddress(os::Ipv4Address address, uint16_t port) {
  sockaddr_in socket_address{};
  socket_address.sin_family = AF_INET;
  socket_address.sin_addr.s_addr = address;
  socket_address.sin_port = htons(port);
  return socket_address;
}

bool IsAnyAddress(const std::string& text) { return text.empty() || text == "0.0.0.0"; }

// Takes the errno value as an argument so that a caller can save it before a cleanup call
// overwrites it.
os::ErrorCode Fail(int errno_value, const std::string& what, std::string* reason) {
  const os::ErrorCode code = os::ErrorFromErrno(errno_value);
  *reason = what + ": " + os::ErrorText(code);
  return code;
}

// Waits until the non-blocking connect of `fd` has finished, the deadline has passed or the
// login was aborted.
os::ErrorCode AwaitConnected(int fd, uint64_t deadline_ms, const LoginAbort* abort) {
  for (;;) {
    if (abort != nullptr && abort->IsAborted()) return os::kErrorCancelled;
    const uint64_t now = os::MonotonicMilliseconds();
    if (now >= deadline_ms) return os::kErrorConnectionTimedOut;
    // poll skips a negative descriptor, so the second slot is harmless when there is no abort
    // object or it has no event descriptor.
    pollfd pending[2] = {{fd, POLLOUT, 0}, {abort != nullptr ? abort->fd() : -1, POLLIN, 0}};
    // With 15000 ms left this waits 100, with 40 left it waits 40. The subtraction cannot wrap,
    // since the deadline was tested against the same clock reading.
    const int wait = int(std::min<uint64_t>(deadline_ms - now, kLongestPollMs));
    const int ready = poll(pending, 2, wait);
    if (ready < 0 && errno != EINTR) return os::ErrorFromErrno(errno);
    // An interrupted or expired poll, or an abort event alone, goes back to the top, where the
    // flag and the deadline are tested.
    if (ready <= 0 || pending[0].revents == 0) continue;
    int socket_error = 0;
    socklen_t length = sizeof socket_error;
    // Readiness only says that the attempt has ended; SO_ERROR tells how, with 0 for a connection
    // made.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &socket_error, &length) != 0) socket_error = errno;
    return socket_error == 0 ? os::kErrorSuccess : os::ErrorFromErrno(socket_error);
  }
}

}  // namespace

os::ErrorCode ConnectTcp(const std::string& local_address, const std::string& address,
                         uint16_t port, uint64_t deadline_ms, int* socket_fd, std::string* reason,
                         const LoginAbort* abort) {
  std::vector<os::Ipv4Address> candidates;
  if (const auto numeric = os::ParseIpv4(address)) {
    candidates.push_back(*numeric);
  } else if (const os::ErrorCode resolved = os::ResolveIpv4(address, &candidates);
             resolved != os::kErrorSuccess) {
    *reason = "cannot resolve the portal address '" + address + "'";
    return resolved;
  }
  std::optional<os::Ipv4Address> local;
  if (!IsAnyAddress(local_address)) {
    local = os::ParseIpv4(local_address);
    if (!local) {
      *reason = "the local address '" + local_address + "' is no IPv4 address";
      return os::kErrorInvalidParameter;
    }
  }
  // A host name with several addresses is tried at its first one only, and that is the address the
  // messages name.
  const std::string target = Endpoint(candidates.front(), port);
  const std::string from = local ? " from " + local_address : "";
  // Non-blocking, so that connect returns at once with EINPROGRESS and the deadline and the abort
  // govern the wait.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(errno, "cannot create a socket for " + target, reason);
  if (local) {
    // Port 0 fixes the source address but leaves the source port to the system.
    const sockaddr_in bound = SocketAddress(*local, 0);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) {
      const int error = errno;
      close(fd);
      return Fail(error, "cannot bind to the local address " + local_address, reason);
    }
  }
  const sockaddr_in peer = SocketAddress(candidates.front(), port);
  os::ErrorCode result = os::kErrorSuccess;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    result = errno == EINPROGRESS ? AwaitConnected(fd, deadline_ms, abort) : os::ErrorFromErrno(errno);
  }
  if (result != os::kErrorSuccess) {
    close(fd);
    *reason = "cannot connect to " + target + from + ": " + os::ErrorText(result);
    return result;
  }
  const int on = 1;
  // Small writes leave at once instead of waiting for earlier ones to be acknowledged. The result
  // is ignored because the connection works without the option.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  *socket_fd = fd;
  return os::kErrorSuccess;
}

os::ErrorCode HandSocketToContext(iscsi_context* context, int socket_fd,
                                  void (*on_connected)(iscsi_context*, int, void*, void*),
                                  void* private_data, std::string* reason) {
  // Nobody accepts on this listener: the system completes loopback handshakes from the backlog,
  // and the socket exists only to give libiscsi something to connect to.
  const int decoy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Bound to port 0, so getsockname has to read back the port the system chose before the portal
  // text can be built.
  sockaddr_in decoy_address = SocketAddress(htonl(INADDR_LOOPBACK), 0);
  socklen_t length = sizeof decoy_address;
  if (decoy < 0 ||
      bind(decoy, reinterpret_cast<const sockaddr*>(&decoy_address), sizeof decoy_address) != 0 ||
      listen(decoy, 1) != 0 ||
      getsockname(decoy, reinterpret_cast<sockaddr*>(&decoy_address), &length) != 0) {
    const int error = errno;
    if (decoy >= 0) close(decoy);
    close(socket_fd);
    return Fail(error, "cannot open a loopback listener for the hand-over", reason);
  }
  const std::string decoy_portal = Endpoint(decoy_address.sin_addr.s_addr, ntohs(decoy_address.sin_port));
  os::ErrorCode result = os::kErrorSuccess;
  if (iscsi_connect_async(context, decoy_portal.c_str(), on_connected, private_data) != 0) {
    *reason = std::string("libiscsi could not start its connection: ") + iscsi_get_error(context);
    result = os::kErrorGenFailure;
  } else {
    const int libiscsi_fd = iscsi_get_fd(context);
    // dup3 closes libiscsi's loopback socket and puts the real connection under the same number in
    // one step, so libiscsi's record of its descriptor stays valid. Non-blocking mode belongs to
    // the open socket and carries over; close-on-exec belongs to the descriptor and is set again.
    if (libiscsi_fd < 0 || dup3(socket_fd, libiscsi_fd, O_CLOEXEC) < 0) {
      result = Fail(libiscsi_fd < 0 ? EBADF : errno, "cannot hand the connection to libiscsi", reason);
    }
  }
  // After a successful swap the duplicate keeps the connection open, so this drops only the spare
  // descriptor; after a failure it ends the connection.
  close(socket_fd);
  close(decoy);
  return result;
}

}  // namespace initiator
