#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/net.h"

class ILogSink;
struct SocketProfile;

// The thin layer over the operating system's sockets that CLVSocket uses: one IPv4 socket,
// created at construction. One thread at a time.
class LVSocketAPI {
 public:
  // Socket-layer receive results besides a byte count.
  static constexpr long kReceiveFailed = -1;  // error, the 1,000 ms time-out, invalid socket
  static constexpr long kPeerClosed = -5;     // closed, reset or aborted by the peer (console)

  // A stream (TCP) socket when `stream` is true, else a datagram socket.
  explicit LVSocketAPI(const SocketProfile& profile, bool stream = true);
  virtual ~LVSocketAPI() = default;
  LVSocketAPI(const LVSocketAPI&) = delete;
  LVSocketAPI& operator=(const LVSocketAPI&) = delete;

  void Create(bool stream);
  void Close();
  // Close, then a new stream socket; 0.
  int Recreate();
  bool IsValid() const { return socket_.IsValid(); }

  // One receive call: the byte count; kReceiveFailed; for a peer's close kPeerClosed in the
  // console and 0 in the automation library.
  long Receive(void* buffer, std::size_t size);
  // Sends every byte: the count, or -1 when a send failed or the socket is invalid.
  long Send(const void* data, std::size_t size);
  // Whether bytes (or the peer's close) wait to be received now, without waiting for them.
  bool HasPendingInput();

 protected:
  const SocketProfile& profile_;
  os::Socket socket_;
};

// The client side: connecting to a server.
class LVSocketAPI_ClientSocket : public LVSocketAPI {
 public:
  LVSocketAPI_ClientSocket(const SocketProfile& profile, ILogSink& log);

  // Connects to `host` (a dotted IPv4 address, or a name resolved to an IPv4 address) and
  // `port`, then bounds every send and receive to 1,000 ms. The console waits at most 2 s for
  // the connection and logs why a connect failed; the automation library blocks. 0, or -1 on
  // failure.
  int Connect(const std::string& host, std::uint16_t port);

 private:
  int ConnectBounded(os::Ipv4Address address, std::uint16_t port);

  ILogSink& log_;
};
