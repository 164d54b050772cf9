#pragma once

// IPv4 sockets and name resolution, the stand-in for the socket library the control protocol is
// written against. Failures are reported with the Winsock numbers of platform/os/error.h
// (10035 would block, 10060 timed out, 10061 refused, 11001 host not found, ...), both as the
// result and as the calling thread's last error.
//
// A Socket belongs to one thread at a time, except Shutdown, which any thread may call to wake
// a thread blocked in Accept or Receive on it. The free functions are safe from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"

namespace os {

// An IPv4 address in network byte order, as the socket library's address parser returns it.
using Ipv4Address = std::uint32_t;

inline constexpr Ipv4Address kIpv4Any = 0;

// Parses an address text the way the socket library's parser does: one to four parts separated
// by ".", each decimal, octal (leading 0) or hexadecimal (leading 0x). The all-ones address
// 255.255.255.255 is the parser's failure value and counts as invalid, as does every text that
// is not an address (host names, the empty text).
std::optional<Ipv4Address> ParseIpv4(std::string_view text);

// The dotted text "a.b.c.d" of an address.
std::string FormatIpv4(Ipv4Address address);

// Resolves `name` (any family, stream sockets, TCP) and gives its IPv4 addresses in the order
// the resolver answered; entries of other families are skipped. An empty list with
// kErrorHostNotFound (11001) when the name does not resolve or has no IPv4 address.
ErrorCode ResolveIpv4(std::string_view name, std::vector<Ipv4Address>* addresses);

// The official host name of an address by reverse lookup, or "" when there is none.
std::string ReverseLookup(Ipv4Address address);

// The IPv4 addresses of this computer's own host name, in the resolver's order; empty when the
// name cannot be read or resolved.
std::vector<Ipv4Address> LocalHostAddresses();

// The IPv4 addresses of this computer's interfaces, in the system's table order (loopback
// included); empty when the table cannot be read.
std::vector<Ipv4Address> LocalInterfaceAddresses();

enum class SocketKind {
  kStream,    // TCP
  kDatagram,  // UDP
};

// The outcome of waiting for a datagram, or for room to send.
enum class ReadWait {
  kReadable,  // ready: a receive (after WaitWritable, a send) would not block
  kTimedOut,
  kFailed,  // the reason is the thread's last error
};

// The outcome of waiting for an outgoing connection.
enum class ConnectWait {
  kConnected,
  kTimedOut,  // neither connected nor failed within the wait
  kFailed,    // refused, unreachable or reset; the reason is the thread's last error
};

// One IPv4 socket. Move-only; the destructor closes it.
class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Creates a new socket of `kind`, closing the one held before.
  ErrorCode Create(SocketKind kind);
  // Closes the socket when it is open; afterwards IsValid is false.
  void Close();
  bool IsValid() const { return fd_ >= 0; }

  // Switches between blocking and non-blocking mode.
  ErrorCode SetBlocking(bool blocking);
  // Bounds every later blocking Receive (Send) to `milliseconds`; 0 waits without bound. A
  // receive that runs out reports kErrorConnectionTimedOut.
  ErrorCode SetReceiveTimeout(std::uint32_t milliseconds);
  ErrorCode SetSendTimeout(std::uint32_t milliseconds);
  // Lets a listening socket bind to an address that closed connections still hold; lets
  // datagram sockets share one port (each of them gets every broadcast to it).
  ErrorCode SetReuseAddress(bool reuse);
  // Lets a datagram socket send to broadcast addresses.
  ErrorCode SetBroadcast(bool broadcast);

  // Binds to `address`:`port` without listening (datagram sockets; port 0: an ephemeral port).
  ErrorCode Bind(Ipv4Address address, std::uint16_t port);
  // Datagrams: sends one to `address`:`port` (the count sent, or -1 with the thread's last
  // error), receives one of at most `size` bytes with its sender (the count, which a longer
  // datagram is cut to, or -1).
  long SendTo(const void* data, std::size_t size, Ipv4Address address, std::uint16_t port);
  long ReceiveFrom(void* buffer, std::size_t size, Ipv4Address* sender, std::uint16_t* sender_port);
  // Waits up to `milliseconds` until a receive (a send) would not block.
  ReadWait WaitReadable(std::uint32_t milliseconds);
  ReadWait WaitWritable(std::uint32_t milliseconds);

  // Connects to `address`:`port`. In blocking mode it returns when connected or failed; in
  // non-blocking mode it returns kErrorSocketWouldBlock while the connection is under way, to be
  // finished with WaitConnected.
  ErrorCode Connect(Ipv4Address address, std::uint16_t port);
  // Waits up to `milliseconds` for a connection started in non-blocking mode.
  ConnectWait WaitConnected(std::uint32_t milliseconds);

  // Binds to `address`:`port` (port 0: an ephemeral port) and listens.
  ErrorCode Listen(Ipv4Address address, std::uint16_t port, int backlog);
  // Waits for the next connection and hands it out as `accepted`. After Shutdown it fails with
  // kErrorOperationAborted.
  ErrorCode Accept(Socket* accepted);

  // Sends up to `size` bytes once; the count sent, or -1 with the thread's last error set.
  // A peer that has gone never raises a signal: the send fails instead.
  long SendSome(const void* data, std::size_t size);
  // Sends every byte, repeating as needed; the count (`size`), or -1 when a send failed.
  long SendAll(const void* data, std::size_t size);
  // Receives up to `size` bytes once: the count (> 0), 0 when the peer closed the connection,
  // -1 with the thread's last error set (kErrorConnectionTimedOut after the receive time-out,
  // kErrorConnectionReset, kErrorSocketWouldBlock in non-blocking mode, ...).
  long Receive(void* buffer, std::size_t size);

  // Ends both directions, waking a thread blocked in Accept or Receive on this socket. Safe
  // from any thread while the socket is open.
  void Shutdown();

  // The local port (after Listen or Connect) and the peer's address; 0 when unknown.
  std::uint16_t LocalPort() const;
  Ipv4Address PeerAddress() const;

 private:
  int fd_ = -1;
};

}  // namespace os
