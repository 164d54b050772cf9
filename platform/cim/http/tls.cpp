/*
 * Runs TLS handshakes over sockets that are already connected, as client or as server, and hands
 * back a stream that reads and writes through the session. The client side builds a context for
 * one connection, while the server side loads one context and starts each accepted session from
 * it. Both end in a Tls_Stream, which takes over the descriptor only once the handshake has
 * succeeded. Until then a failure frees the session, leaves the socket open for the caller and
 * puts the reason in the error text.
 */
#include "platform/cim/http/tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cimhttp {
namespace {

// Takes the oldest entry of this thread's OpenSSL error queue and clears the rest, so that a later
// failure does not report a leftover. The queue can be empty, for instance when the peer just
// closes the connection.
std::string ssl_reason() {
  unsigned long code = ERR_get_error();
  if (code == 0) return "unknown TLS failure";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

class Tls_Stream final : public Stream {
 public:
  Tls_Stream(int fd, SSL* ssl, std::unique_ptr<Stream> plain) : fd_(fd), ssl_(ssl), plain_(std::move(plain)) {}
  ~Tls_Stream() override {
    // This body runs before the members are destroyed, so the closing alert can still go out on
    // the socket that plain_ holds open.
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }

  size_t read_some(void* buffer, size_t size) override {
    // SSL_read takes an int, so larger requests are cut to 1 << 30 bytes. End of stream, timeout
    // and error all come back as 0.
    int n = SSL_read(ssl_, buffer, static_cast<int>(size > 1 << 30 ? 1 << 30 : size));
    return n > 0 ? static_cast<size_t>(n) : 0;
  }

  void set_read_timeout(std::chrono::milliseconds wait) override { set_receive_timeout(fd_, wait); }

  bool write_all(const void* data, size_t size) override {
    const char* at = static_cast<const char*>(data);
    // A buffer of (1 << 30) + 5 bytes goes out as two writes, of 1 << 30 and 5 bytes. After a
    // false return, part of the data may already have been sent.
    while (size > 0) {
      int n = SSL_write(ssl_, at, static_cast<int>(size > 1 << 30 ? 1 << 30 : size));
      if (n <= 0) return false;
      at += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  // Works on the socket and leaves the SSL object alone, because another thread may be blocked
  // inside it. That thread then wakes, and the descriptor stays open until the stream is
  // destroyed.
  void interrupt() override { ::shutdown(fd_, SHUT_RDWR); }
  std::string peer() const override { return plain_->peer(); }

 private:
  int fd_;
  SSL* ssl_;
  std::unique_ptr<Stream> plain_;  // owns the socket, closed after the TLS session ends
};

}  // namespace

std::unique_ptr<Stream> tls_connect(int fd, const std::string& host, const std::string& trust_file,
                                    std::string* error) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) {
    *error = "cannot make a TLS context: " + ssl_reason();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // With this mode the client handshake itself fails when the chain or the host check set below
  // does not hold.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  const int trusted = trust_file.empty() ? SSL_CTX_set_default_verify_paths(context)
                                         : SSL_CTX_load_verify_locations(context, trust_file.c_str(), nullptr);
  SSL* ssl = trusted == 1 ? SSL_new(context) : nullptr;
  SSL_CTX_free(context);  // the session keeps its own reference
  if (!ssl) {
    *error = trust_file.empty() ? "cannot read the system's trusted authorities: " + ssl_reason()
                                : "cannot use the trusted certificates '" + trust_file + "': " + ssl_reason();
    return nullptr;
  }
  // An address is proved by the certificate's IP entry, a name by its DNS entry.
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // The call succeeds only for text that parses as an IP address, so any other result means a
  // name. Only a name is sent as the server name indication, which does not allow addresses.
  if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set1_host(ssl, host.c_str());
  }
  SSL_set_fd(ssl, fd);
  if (SSL_connect(ssl) != 1) {
    // A failed certificate check gives the more precise reason, so it is preferred to the error
    // queue. It must be read before the session is freed.
    const long verified = SSL_get_verify_result(ssl);
    *error = "TLS handshake with " + host + " failed: " +
             (verified != X509_V_OK ? std::string(X509_verify_cert_error_string(verified)) : ssl_reason());
    SSL_free(ssl);
    return nullptr;
  }
  return std::make_unique<Tls_Stream>(fd, ssl, make_tcp_stream(fd));
}

Tls_Context::~Tls_Context() { SSL_CTX_free(context_); }

// The new context is built aside and replaces context_ only after all three steps succeed, so a
// failed load keeps the earlier certificate. Nothing locks context_, so a load must not overlap
// with accept() on another thread.
bool Tls_Context::load(const std::string& certificate_path, const std::string& key_path,
                       std::string* error) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) {
    *error = "cannot make a TLS context: " + ssl_reason();
    return false;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(context, certificate_path.c_str()) != 1) {
    *error = "cannot use certificate '" + certificate_path + "': " + ssl_reason();
  } else if (SSL_CTX_use_PrivateKey_file(context, key_path.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = "cannot use private key '" + key_path + "': " + ssl_reason();
  } else if (SSL_CTX_check_private_key(context) != 1) {
    *error = "private key '" + key_path + "' does not match certificate '" + certificate_path + "'";
  } else {
    // Does nothing on the first load, when context_ is null. Sessions already started hold their
    // own reference to the old context.
    SSL_CTX_free(context_);
    context_ = context;
    return true;
  }
  SSL_CTX_free(context);
  return false;
}

std::unique_ptr<Stream> Tls_Context::accept(int fd, std::string* error) const {
  // Before a successful load context_ is null, which ends in the same error path as a failed
  // SSL_new.
  SSL* ssl = context_ ? SSL_new(context_) : nullptr;
  if (!ssl) {
    *error = "cannot start a TLS session: " + ssl_reason();
    return nullptr;
  }
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) != 1) {
    *error = "TLS handshake with " + peer_address(fd) + " failed: " + ssl_reason();
    SSL_free(ssl);
    return nullptr;
  }
  return std::make_unique<Tls_Stream>(fd, ssl, make_tcp_stream(fd));
}

}  // namespace cimhttp
