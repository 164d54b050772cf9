/*
 * Answers discovery requests over UDP from a background thread. Start opens the listening socket,
 * and a second one for sending when a reply address is set, then launches Serve, which waits,
 * filters and replies until told to stop. Both threads use the sockets and the atomic stopping_
 * flag, so Stop sets the flag, joins the thread and only then closes the sockets.
 */
#include "platform/storage_service/discovery/discovery_responder.h"

#include <system_error>
#include <utility>

#include "platform/wire/discovery/lan_discovery_datagram.h"

namespace storage_service {
namespace {

// Wakes the answering thread now and then so that Stop never depends on a datagram arriving.
constexpr std::uint32_t kStopCheckMs = 200;

std::string Failure(std::string what, os::ErrorCode code) {
  return what.append(": ").append(os::ErrorText(code));
}

}  // namespace

DiscoveryResponder::DiscoveryResponder(DiscoverySettings settings) : settings_(std::move(settings)) {}

// Destroying a std::thread that is still joinable terminates the process, so the join in Stop must
// come first.
DiscoveryResponder::~DiscoveryResponder() { Stop(); }

bool DiscoveryResponder::Start(std::string* error) {
  const std::string where = "discovery port " + std::to_string(settings_.port);
  os::ErrorCode code = listening_.Create(os::SocketKind::kDatagram);
  // Address reuse takes effect at binding, so it is set before Bind. Each step runs only after a
  // success, so code keeps the first failure.
  if (code == os::kErrorSuccess) code = listening_.SetReuseAddress(true);
  if (code == os::kErrorSuccess) code = listening_.Bind(os::kIpv4Any, settings_.port);
  if (code != os::kErrorSuccess) {
    *error = Failure("cannot open " + where, code);
    listening_.Close();
    return false;
  }
  if (settings_.replyAddress != os::kIpv4Any) {
    code = replying_.Create(os::SocketKind::kDatagram);
    // Port 0 lets the system pick the source port, so these replies do not leave from the
    // discovery port.
    if (code == os::kErrorSuccess) code = replying_.Bind(settings_.replyAddress, 0);
    if (code != os::kErrorSuccess) {
      *error = Failure("cannot send discovery replies from " + os::FormatIpv4(settings_.replyAddress), code);
      listening_.Close();
      replying_.Close();
      return false;
    }
  }
  boundPort_ = listening_.LocalPort();
  // An earlier Stop leaves the flag true, which would end Serve at once.
  stopping_ = false;
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error& failure) {
    *error = "cannot start the discovery responder: " + std::string(failure.what());
    listening_.Close();
    replying_.Close();
    return false;
  }
  return true;
}

void DiscoveryResponder::Stop() {
  stopping_ = true;
  if (thread_.joinable()) {
    listening_.Shutdown();
    thread_.join();
  }
  listening_.Close();
  replying_.Close();
}

void DiscoveryResponder::Serve() {
  const std::vector<std::uint8_t> reply =
      lan_discovery::EncodeReply(settings_.controlPort, settings_.identification);
  os::Socket& sender = replying_.IsValid() ? replying_ : listening_;
  std::uint8_t buffer[lan_discovery::kMaxDatagramSize];
  while (!stopping_) {
    const os::ReadWait wait = listening_.WaitReadable(kStopCheckMs);
    if (wait == os::ReadWait::kTimedOut) continue;
    if (wait == os::ReadWait::kFailed) break;
    os::Ipv4Address from = 0;
    std::uint16_t fromPort = 0;
    const long received = listening_.ReceiveFrom(buffer, sizeof buffer, &from, &fromPort);
    // Stop may have set the flag during the wait or the receive, so it is checked again before
    // anything is answered.
    if (stopping_) break;
    if (received < 0) continue;  // a pending error of an earlier reply; the socket stays usable
    // An empty datagram is received as 0, not as an error, and is turned away here.
    if (!lan_discovery::IsRequest(buffer, static_cast<std::size_t>(received))) continue;
    if (sender.SendTo(reply.data(), reply.size(), from, fromPort) < 0 && settings_.log) {
      settings_.log(std::string("discovery: no reply to ")
                        .append(os::FormatIpv4(from))
                        .append(":")
                        .append(std::to_string(fromPort))
                        .append(": ")
                        .append(os::ErrorText(os::ThreadError())));
    }
  }
}

}  // namespace storage_service
