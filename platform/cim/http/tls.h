#pragma once

// TLS for the HTTPS port (libssl): a server context with one certificate and private key, and
// streams that run the handshake over an accepted socket. The context is made once and then
// shared by every connection thread. And the client's side, for deliveries to https listeners.

#include <memory>
#include <string>

#include "platform/cim/http/stream.h"

struct ssl_ctx_st;

namespace cimhttp {

// Runs the client handshake over the connected socket `fd` with a server that must prove itself
// as `host` (an IPv4 address text or a name) by a certificate that the PEM bundle `trust_file`
// vouches for (the system's trusted authorities when empty). The returned stream owns `fd`; null
// with the reason when the handshake or the proof fails (the socket then stays the caller's).
std::unique_ptr<Stream> tls_connect(int fd, const std::string& host, const std::string& trust_file,
                                    std::string* error);

class Tls_Context {
 public:
  Tls_Context() = default;
  ~Tls_Context();
  Tls_Context(const Tls_Context&) = delete;
  Tls_Context& operator=(const Tls_Context&) = delete;

  // Loads the PEM certificate and key. False with a message naming the file and libssl's
  // reason when either cannot be used or they do not match.
  bool load(const std::string& certificate_path, const std::string& key_path, std::string* error);

  // Runs the server handshake over `fd`, which the returned stream then owns; null when it
  // fails, with the reason in `error` (the socket then stays the caller's).
  std::unique_ptr<Stream> accept(int fd, std::string* error) const;

 private:
  ssl_ctx_st* context_ = nullptr;
};

}  // namespace cimhttp
