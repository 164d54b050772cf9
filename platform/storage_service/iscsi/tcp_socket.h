// Thin ownership of POSIX TCP sockets: a connected stream and a listening socket.
// A socket is owned by one object; Shutdown may be called from any thread to wake a thread
// blocked on it, everything else from the owning thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct iovec;

namespace storage_service::iscsi {

class TcpStream {
 public:
  explicit TcpStream(int fd);
  ~TcpStream();
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  // Reads up to length bytes (at least one); 0 at end of stream or on failure.
  size_t ReadSome(void* buffer, size_t length);
  // Reads exactly length bytes; false at end of stream or on failure.
  bool ReadAll(void* buffer, size_t length);
  // Writes without blocking as much of the vector as the socket takes; returns the bytes
  // written, or -1 when the stream has failed.
  long WriteSomeNow(const iovec* pieces, int count);
  // Writes every piece in order, blocking (the pieces are used up on the way); false when the
  // stream has failed.
  bool WriteAll(iovec* pieces, int count);
  // Ends both directions, so that blocked reads and writes return.
  void Shutdown();
  // Until `deadline` (none: without bound) reads fail once it has passed and blocking writes
  // once they have waited as long as was left when it was set.
  void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
  // Whether a read failed because the deadline had passed.
  bool DeadlinePassed() const { return deadline_passed_; }

  // Numeric addresses of the two ends ("127.0.0.1", "[::1]" style for portals).
  std::string peer_address() const;
  std::string local_address() const;  // the portal address the peer reached, without port
  uint32_t peer_ipv4() const;  // network byte order; 0 for IPv6
  std::string local_portal() const;  // "address:port"

 private:
  // Waits for bytes to read until the deadline; false (and DeadlinePassed) when it passes.
  bool WaitReadable();

  int fd_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool deadline_passed_ = false;
};

// The numeric address of a connected socket's peer ("127.0.0.1", "::1"); "" when it has none.
std::string PeerAddress(int fd);
// The numeric address of a connected socket's own end, the address the peer reached.
std::string LocalAddress(int fd);

class TcpListenSocket {
 public:
  TcpListenSocket() = default;
  ~TcpListenSocket();
  TcpListenSocket(const TcpListenSocket&) = delete;
  TcpListenSocket& operator=(const TcpListenSocket&) = delete;

  // Binds to a numeric address and port (0: ephemeral) and listens. False with a message
  // naming the address, port and system reason.
  bool Open(const std::string& address, uint16_t port, std::string* error);
  uint16_t port() const { return port_; }
  // Blocks for the next connection; -1 once Shutdown was called or on a fatal failure.
  int Accept();
  void Shutdown();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace storage_service::iscsi
