/*
 * Wraps one os socket for the control connection and reduces its outcomes to the few codes that
 * CLVSocket's receive loops act on. The socket is created on construction; Connect then resolves
 * the host, connects with a bounded or a plain wait as the profile says, and sets one-second
 * time-outs. Those time-outs keep each Receive short, so the caller can check its deadline and
 * abort flag between attempts.
 */
#include "control_client/connection/lv_socket_api.h"

#include <vector>

#include "control_client/connection/connection_log.h"
#include "control_client/connection/socket_profile.h"

namespace {

constexpr std::uint32_t kSocketTimeoutMs = 1000;
constexpr std::uint32_t kConnectWaitMs = 2000;
constexpr std::size_t kMaxHostText = 1022;

std::string Numbered(const char* text, os::ErrorCode code) {
  return std::string(text) + std::to_string(code);
}

}  // namespace

LVSocketAPI::LVSocketAPI(const SocketProfile& profile, bool stream) : profile_(profile) {
  Create(stream);
}

void LVSocketAPI::Create(bool stream) {
  socket_.Create(stream ? os::SocketKind::kStream : os::SocketKind::kDatagram);
}

void LVSocketAPI::Close() { socket_.Close(); }

// The new socket is unconnected, so it carries no data until Connect runs again.
int LVSocketAPI::Recreate() {
  Close();
  Create(true);
  return 0;
}

long LVSocketAPI::Receive(void* buffer, std::size_t size) {
  const long got = socket_.Receive(buffer, size);
  if (got > 0) return got;
  const bool console = profile_.profile == Profile::kConsole;
  // In the console a close ends CLVSocket's loop at once; the 0 given otherwise lets it retry
  // until its limit.
  if (got == 0) return console ? kPeerClosed : 0;
  // Read right after the failed receive, before another call can replace the thread's error.
  const os::ErrorCode error = os::ThreadError();
  if (console && (error == os::kErrorConnectionReset || error == os::kErrorConnectionAborted ||
                  error == os::kErrorSocketShutdown)) {
    return kPeerClosed;
  }
  return kReceiveFailed;
}

bool LVSocketAPI::HasPendingInput() {
  return socket_.IsValid() && socket_.WaitReadable(0) == os::ReadWait::kReadable;
}

long LVSocketAPI::Send(const void* data, std::size_t size) {
  if (!socket_.IsValid()) return -1;
  return socket_.SendAll(data, size);
}

LVSocketAPI_ClientSocket::LVSocketAPI_ClientSocket(const SocketProfile& profile,
                                                   ILogSink& log)
    : LVSocketAPI(profile), log_(log) {}

int LVSocketAPI_ClientSocket::Connect(const std::string& host, std::uint16_t port) {
  if (host.size() > kMaxHostText && !profile_.boundedConnect) return -1;
  std::optional<os::Ipv4Address> address = os::ParseIpv4(host);
  if (!address) {
    std::vector<os::Ipv4Address> resolved;
    if (os::ResolveIpv4(host, &resolved) != os::kErrorSuccess) return -1;
    // With addresses A, B, C this takes C when lastResolvedAddress is set, otherwise A.
    address = profile_.lastResolvedAddress ? resolved.back() : resolved.front();
  }
  if (profile_.boundedConnect) {
    if (ConnectBounded(*address, port) != 0) return -1;
  } else if (socket_.Connect(*address, port) != os::kErrorSuccess) {
    return -1;
  }
  // A failure here does not undo the connect: the result is still 0.
  if (socket_.SetReceiveTimeout(kSocketTimeoutMs) != os::kErrorSuccess ||
      socket_.SetSendTimeout(kSocketTimeoutMs) != os::kErrorSuccess) {
    if (profile_.boundedConnect) {
      log_.Error(Numbered("setsockopt failed with error ", os::ThreadError()));
    }
  }
  return 0;
}

int LVSocketAPI_ClientSocket::ConnectBounded(os::Ipv4Address address, std::uint16_t port) {
  if (socket_.SetBlocking(false) != os::kErrorSuccess) {
    log_.Error(Numbered("ioctlsocket failed with error ", os::ThreadError()));
    return -1;
  }
  const os::ErrorCode started = socket_.Connect(address, port);
  if (started != os::kErrorSuccess && started != os::kErrorSocketWouldBlock) {
    log_.Error(Numbered("ioctlsocket failed with error ", started));
    return -1;
  }
  // A non-blocking connect normally reports "would block" while under way, so only that case
  // waits, for at most 2000 ms.
  if (started == os::kErrorSocketWouldBlock) {
    const os::ConnectWait waited = socket_.WaitConnected(kConnectWaitMs);
    if (waited != os::ConnectWait::kConnected) {
      log_.Error("socketAPI>>writefds not set. Data can be sent");
      return -1;
    }
  }
  // Without blocking mode, receives would return at once instead of waiting out their time-out,
  // using up counted attempts immediately.
  if (socket_.SetBlocking(true) != os::kErrorSuccess) {
    log_.Error(Numbered("ioctlsocket failed with error ", os::ThreadError()));
    return -1;
  }
  return 0;
}
