#pragma once

// A listening TCP socket bound to one address and port (0: an ephemeral port). Owned by one
// object; accept runs on one thread, close from any.

#include <string>

namespace cimhttp {

class Listener {
 public:
  Listener() = default;
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds and listens. False with a message naming the address, the port and the system's
  // reason when that fails.
  bool open(const std::string& address, int port, std::string* error);
  // The port it listens on (the chosen one for port 0).
  int port() const { return port_; }
  int fd() const { return fd_; }
  // A connected socket (the caller's), or -1 when accepting failed.
  int accept_connection();
  void close();

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace cimhttp
