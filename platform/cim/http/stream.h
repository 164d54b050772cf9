#pragma once

// A connected byte stream to one client, plain TCP or TLS. One thread reads and writes it;
// `interrupt` may be called from any other thread to make blocked calls return.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace cimhttp {

class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to `size` bytes (at least one); 0 at the end of the stream, on a failure or after
  // the read time-out of the socket.
  virtual size_t read_some(void* buffer, size_t size) = 0;
  // Bounds every later read to `wait` (0: without bound); a read that runs out returns 0.
  virtual void set_read_timeout(std::chrono::milliseconds wait) = 0;
  // Writes everything; false when the stream failed.
  virtual bool write_all(const void* data, size_t size) = 0;
  // Ends both directions of the connection.
  virtual void interrupt() = 0;
  // The peer's numeric address, for log lines.
  virtual std::string peer() const = 0;
};

// A plain TCP stream over a connected socket, which it owns and closes.
std::unique_ptr<Stream> make_tcp_stream(int fd);

// Bounds the reads of a connected socket to `wait` (0: without bound).
void set_receive_timeout(int fd, std::chrono::milliseconds wait);

// The numeric address of the peer of a connected socket ("?" when it has none).
std::string peer_address(int fd);

}  // namespace cimhttp
