/*
 * Runs a libssl client session over a caller's Socket through a custom BIO. TlsTrust::Load builds
 * the context, Handshake attaches the BIO to a new session and connects, and Receive and SendAll
 * then carry data. Those last three go through Drive, which repeats a libssl call until it
 * finishes, fails or runs out of time. During a call LinkRead and LinkWrite use the socket and
 * leave the outcome in the TlsSocketLink, which Drive consults on an error. Once usable_ is
 * cleared after a handshake, nothing sets it again.
 */
#include "platform/os/tls_client.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <optional>

#include "platform/os/error.h"
#include "platform/os/net.h"

namespace os {

// libssl reads and writes the socket through the Socket itself (its sends never raise
// SIGPIPE), and this notes how the last of them ended.
struct TlsSocketLink {
  Socket* socket = nullptr;
  bool at_end = false;            // the server closed the connection
  ErrorCode error = kErrorSuccess;  // the socket's failure, when it failed
};

namespace {

using SteadyClock = std::chrono::steady_clock;

std::uint32_t MsLeftUntil(SteadyClock::time_point deadline) {
  // The cast drops fractions, so 0.9 ms left counts as 0 and ends the wait. The result fits 32
  // bits because Drive sets the deadline no more than timeout_ms ahead.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left <= 0 ? 0 : static_cast<std::uint32_t>(left);
}

// libssl's first queued reason, and the queue emptied.
std::string LibsslReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no reason given";
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? reason : "error " + std::to_string(code);
}

int LinkRead(BIO* bio, char* buffer, std::size_t size, std::size_t* got) {
  auto* link = static_cast<TlsSocketLink*>(BIO_get_data(bio));
  // A retry flag left from an earlier call would make an end or a failure look like a wish to
  // wait.
  BIO_clear_retry_flags(bio);
  const long n = link->socket->Receive(buffer, size);
  if (n > 0) {
    *got = static_cast<std::size_t>(n);
    return 1;
  }
  if (n == 0) {
    link->at_end = true;
  } else if (ThreadError() == kErrorSocketWouldBlock) {
    // This flag makes SSL_get_error answer SSL_ERROR_WANT_READ, which sends Drive to wait on the
    // socket.
    BIO_set_retry_read(bio);
  } else {
    link->error = ThreadError();
  }
  return 0;
}

int LinkWrite(BIO* bio, const char* data, std::size_t size, std::size_t* sent) {
  auto* link = static_cast<TlsSocketLink*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  const long n = link->socket->SendSome(data, size);
  // A short count is a success too: libssl calls again for the rest of its record.
  if (n >= 0) {
    *sent = static_cast<std::size_t>(n);
    return 1;
  }
  if (ThreadError() == kErrorSocketWouldBlock) {
    BIO_set_retry_write(bio);
  } else {
    link->error = ThreadError();
  }
  return 0;
}

long LinkControl(BIO* bio, int command, long, void*) {
  // libssl flushes after its handshake messages and takes 0 as not done, so the handshake could
  // not go on without this answer.
  if (command == BIO_CTRL_FLUSH) return 1;  // every write went to the socket already
  if (command == BIO_CTRL_EOF) return static_cast<TlsSocketLink*>(BIO_get_data(bio))->at_end ? 1 : 0;
  return 0;
}

// Made once for the process; libssl keeps no state in it.
const BIO_METHOD* LinkMethod() {
  // A null from a failed creation is kept as well, which is why Handshake tests the method before
  // using it.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "os socket");
    if (made != nullptr) {
      BIO_meth_set_read_ex(made, LinkRead);
      BIO_meth_set_write_ex(made, LinkWrite);
      BIO_meth_set_ctrl(made, LinkControl);
    }
    return made;
  }();
  return method;
}

}  // namespace

std::shared_ptr<const TlsTrust> TlsTrust::Load(const std::string& ca_file, std::string* error) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) {
    *error = "cannot make a TLS context: " + LibsslReason();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // On a client this makes a certificate that does not verify fail the handshake; with no
  // callback, libssl's own verdict stands.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  const int loaded = ca_file.empty() ? SSL_CTX_set_default_verify_paths(context)
                                     : SSL_CTX_load_verify_locations(context, ca_file.c_str(), nullptr);
  if (loaded != 1) {
    *error = (ca_file.empty() ? std::string("cannot read the system's trusted certificates")
                              : "cannot read trusted certificates from '" + ca_file + "'") +
             ": " + LibsslReason();
    SSL_CTX_free(context);
    return nullptr;
  }
  // From here the TlsTrust frees the context; the failure path above has to do it itself.
  return std::shared_ptr<const TlsTrust>(new TlsTrust(context));
}

TlsTrust::~TlsTrust() { SSL_CTX_free(context_); }

TlsClient::TlsClient(std::shared_ptr<const TlsTrust> trust, Socket& socket)
    : trust_(std::move(trust)), socket_(socket), link_(std::make_unique<TlsSocketLink>()) {
  link_->socket = &socket_;
}

// Frees the BIO along with the session, while link_, which the BIO points to, still exists. A null
// ssl_ is accepted.
TlsClient::~TlsClient() { SSL_free(ssl_); }

template <typename Step>
TlsIo TlsClient::Drive(Step step, std::uint32_t timeout_ms, std::string* failure) {
  // One deadline covers all the repeats, so a server that trickles bytes cannot stretch the call.
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // SSL_get_error also looks at this thread's error queue, where a stale entry would turn a
    // plain wish to wait into a failure.
    ERR_clear_error();
    const int result = step();
    if (result > 0) return TlsIo::kDone;
    const int kind = SSL_get_error(ssl_, result);
    // libssl's answer picks the direction, not the caller's operation: a read may first have to
    // write, and the reverse.
    if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) {
      const std::uint32_t left = MsLeftUntil(deadline);
      const ReadWait waited = left == 0                      ? ReadWait::kTimedOut
                              : kind == SSL_ERROR_WANT_READ ? socket_.WaitReadable(left)
                                                            : socket_.WaitWritable(left);
      // kReadable is the ready answer of WaitWritable too.
      if (waited == ReadWait::kReadable) continue;
      // A time-out ends the session as well: later calls are refused and Close sends no notice.
      usable_ = false;
      if (waited == ReadWait::kTimedOut) return TlsIo::kTimedOut;
      *failure = ErrorText(ThreadError());
      return TlsIo::kFailed;
    }
    usable_ = false;
    // at_end covers a connection that ended without a close notice, which libssl reports as a
    // different kind of error.
    if (kind == SSL_ERROR_ZERO_RETURN || link_->at_end) {
      ERR_clear_error();
      return TlsIo::kClosed;
    }
    *failure = link_->error != kErrorSuccess ? ErrorText(link_->error) : LibsslReason();
    return TlsIo::kFailed;
  }
}

bool TlsClient::Handshake(std::string_view host, std::uint32_t timeout_ms, std::string* failure) {
  // ssl_ stays set after a failed handshake, so a second try is refused here.
  if (!trust_ || ssl_ != nullptr) {
    *failure = "no TLS session can start: no trusted certificates, or one ran already";
    return false;
  }
  BIO* bio = LinkMethod() != nullptr ? BIO_new(LinkMethod()) : nullptr;
  ssl_ = bio != nullptr ? SSL_new(trust_->context_) : nullptr;
  if (ssl_ == nullptr) {
    // The BIO still belongs to this function, as no session has taken it; null is accepted.
    BIO_free(bio);
    *failure = "cannot start a TLS session: " + LibsslReason();
    return false;
  }
  BIO_set_data(bio, link_.get());
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl_, bio, bio);  // the session owns it now
  // An address is proved by the certificate's address entry, a name by its name entry.
  const std::string name(host);
  X509_VERIFY_PARAM* proof = SSL_get0_param(ssl_);
  const std::optional<Ipv4Address> address = ParseIpv4(name);
  bool named;
  if (address) {
    named = X509_VERIFY_PARAM_set1_ip_asc(proof, FormatIpv4(*address).c_str()) == 1;
  } else {
    // Refuses a pattern such as "w*.example.com", while "*.example.com" still matches one label.
    X509_VERIFY_PARAM_set_hostflags(proof, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // The first call only sends the name to the server; the second makes verification compare it
    // with the certificate.
    named = SSL_set_tlsext_host_name(ssl_, name.c_str()) == 1 && SSL_set1_host(ssl_, name.c_str()) == 1;
  }
  if (!named) {
    *failure = "cannot ask the server to prove the name '" + name + "': " + LibsslReason();
    return false;
  }
  // On a blocking socket libssl would sleep inside LinkRead, out of reach of Drive's deadline.
  if (socket_.SetBlocking(false) != kErrorSuccess) {
    *failure = "cannot start a TLS session: " + ErrorText(ThreadError());
    return false;
  }
  std::string why;
  const TlsIo io = Drive([this] { return SSL_connect(ssl_); }, timeout_ms, &why);
  if (io == TlsIo::kDone) {
    usable_ = true;
    return true;
  }
  // Asked before looking at io, because a refused certificate comes back as a mere kFailed. The
  // result is still X509_V_OK if no certificate was checked, so a time-out before that point gets
  // its own message below.
  const long verified = SSL_get_verify_result(ssl_);
  if (verified != X509_V_OK) {
    *failure = "the server's certificate does not prove it is '" + name + "': " +
               X509_verify_cert_error_string(verified);
  } else if (io == TlsIo::kTimedOut) {
    *failure = "the TLS handshake did not end within " + std::to_string(timeout_ms) + " ms";
  } else if (io == TlsIo::kClosed) {
    *failure = "the server closed the connection in the TLS handshake";
  } else {
    *failure = "the TLS handshake failed: " + why;
  }
  return false;
}

TlsIo TlsClient::Receive(void* buffer, std::size_t size, std::uint32_t timeout_ms, std::size_t* got,
                         std::string* failure) {
  *got = 0;
  if (!usable_) {
    *failure = "the TLS session has ended";
    return TlsIo::kFailed;
  }
  return Drive([&] { return SSL_read_ex(ssl_, buffer, size, got); }, timeout_ms, failure);
}

TlsIo TlsClient::SendAll(const void* data, std::size_t size, std::uint32_t timeout_ms, std::string* failure) {
  if (!usable_) {
    *failure = "the TLS session has ended";
    return TlsIo::kFailed;
  }
  if (size == 0) return TlsIo::kDone;
  // Without partial writes libssl takes the whole buffer before it says done, and a call it
  // asked to repeat is repeated with the same buffer.
  std::size_t sent = 0;
  return Drive([&] { return SSL_write_ex(ssl_, data, size, &sent); }, timeout_ms, failure);
}

void TlsClient::Close() {
  // Also keeps SSL_shutdown away from a session that failed, on which libssl forbids it.
  if (!usable_) return;
  usable_ = false;
  ERR_clear_error();
  SSL_shutdown(ssl_);  // one try: the close notice goes out if the socket takes it now
  // An error from the single try must not stay queued for this thread's next libssl user.
  ERR_clear_error();
}

}  // namespace os
