#pragma once

// The client's side of TLS (libssl) over a connected stream Socket: a server must prove itself
// by a certificate that the trusted authorities vouch for and that names the host the caller
// meant, or no byte goes to it. Used where a plain connection turns into TLS on request (a mail
// server's STARTTLS).
//
// Every wait is bounded by the time-out a call is given, and a Shutdown of the socket from any
// other thread ends a wait at once. No call raises SIGPIPE. Failures come back as words for a
// log line: the step and libssl's or the verification's reason, never the data carried.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ssl_ctx_st;
struct ssl_st;

namespace os {

class Socket;
struct TlsSocketLink;

// The authorities a TLS client trusts to vouch for servers: the system's store or the
// certificates of one PEM file. Made once, then shared read-only by the conversations of any
// threads.
class TlsTrust {
 public:
  // `ca_file` empty: the system's store. Null with the reason when the file cannot be read or
  // holds no certificate.
  static std::shared_ptr<const TlsTrust> Load(const std::string& ca_file, std::string* error);
  ~TlsTrust();
  TlsTrust(const TlsTrust&) = delete;
  TlsTrust& operator=(const TlsTrust&) = delete;

 private:
  friend class TlsClient;
  explicit TlsTrust(ssl_ctx_st* context) : context_(context) {}
  ssl_ctx_st* const context_;
};

// How a TLS read or write ended.
enum class TlsIo {
  kDone,
  kClosed,    // the server ended the conversation (its close notice, or the connection's end)
  kTimedOut,  // the wait ran out
  kFailed,    // the reason is in the failure text
};

// One client conversation over `socket`, which stays the caller's and must stay open for the
// conversation's life. The socket is switched to non-blocking mode by the handshake. One
// thread, except the socket's Shutdown.
class TlsClient {
 public:
  TlsClient(std::shared_ptr<const TlsTrust> trust, Socket& socket);
  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // Runs the handshake within `timeout_ms`, the server to prove itself as `host`: an IPv4
  // address text by an address entry of its certificate, a name by a name entry (and the name
  // sent as the server's name). False with why not; the conversation is then unusable. Once
  // per conversation.
  bool Handshake(std::string_view host, std::uint32_t timeout_ms, std::string* failure);

  // Reads at least one and up to `size` bytes within `timeout_ms` (`*got` the count).
  TlsIo Receive(void* buffer, std::size_t size, std::uint32_t timeout_ms, std::size_t* got, std::string* failure);
  // Sends every byte within `timeout_ms`.
  TlsIo SendAll(const void* data, std::size_t size, std::uint32_t timeout_ms, std::string* failure);

  // Sends the close notice when the socket takes it at once; never waits for the server's.
  void Close();

 private:
  template <typename Step>
  TlsIo Drive(Step step, std::uint32_t timeout_ms, std::string* failure);

  std::shared_ptr<const TlsTrust> trust_;
  Socket& socket_;
  std::unique_ptr<TlsSocketLink> link_;  // what libssl's reads and writes of the socket saw
  ssl_st* ssl_ = nullptr;
  bool usable_ = false;  // after a handshake that succeeded, until a failure or Close
};

}  // namespace os
