#include "tests/support/smtp_receiver/smtp_receiver.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <chrono>

#include "platform/os/base64.h"

namespace test_support {

// The server's side of one conversation's TLS over memory buffers, which the receiver fills
// from its socket and empties into it: so it sees every byte on the wire as it is.
class ServerTls {
 public:
  explicit ServerTls(ssl_ctx_st* identity) : ssl_(SSL_new(identity)) {
    BIO* in = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, in, out_);
    in_ = in;
    SSL_set_accept_state(ssl_);
  }
  ~ServerTls() { SSL_free(ssl_); }
  ServerTls(const ServerTls&) = delete;
  ServerTls& operator=(const ServerTls&) = delete;

  SSL* ssl() const { return ssl_; }
  void Feed(const char* data, std::size_t size) { BIO_write(in_, data, static_cast<int>(size)); }
  // What the TLS side has for the wire.
  std::string Outgoing() {
    std::string bytes;
    char buffer[4096];
    for (int n; (n = BIO_read(out_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  SSL* ssl_;
  BIO* in_ = nullptr;
  BIO* out_ = nullptr;
};

namespace {

// How long a conversation waits for the service's next line before it gives up on it.
constexpr std::uint32_t kLineWaitMs = 20'000;

std::string Decoded(const std::string& text) {
  const auto bytes = os::Base64Decode(text);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<not base64>";
}

bool SendPlain(os::Socket& socket, const std::string& text) {
  return socket.SendAll(text.data(), text.size()) == static_cast<long>(text.size());
}

// The text between the first '<' and the last '>' of a command.
std::string Bracketed(const std::string& line) {
  const std::size_t open = line.find('<');
  const std::size_t close = line.rfind('>');
  return open != std::string::npos && close != std::string::npos && close > open
             ? line.substr(open + 1, close - open - 1)
             : std::string();
}

}  // namespace

SmtpReceiver::SmtpReceiver() = default;

SmtpReceiver::~SmtpReceiver() {
  listener_.Shutdown();
  thread_.Join(os::kInfinite);
}

bool SmtpReceiver::Start(std::string* error) {
  if (listener_.Create(os::SocketKind::kStream) != os::kErrorSuccess ||
      listener_.Listen(*os::ParseIpv4("127.0.0.1"), 0, 8) != os::kErrorSuccess) {
    *error = "the test's mail server cannot listen: " + os::ErrorText(os::ThreadError());
    return false;
  }
  port_ = listener_.LocalPort();
  if (thread_.Start([this] { return Run(); }, {"test smtp"}) != os::kErrorSuccess) {
    *error = "the test's mail server has no thread";
    return false;
  }
  return true;
}

void SmtpReceiver::Play(Behaviour behaviour, std::vector<std::string> mechanisms) {
  const std::lock_guard<std::mutex> hold(lock_);
  behaviour_ = behaviour;
  mechanisms_ = std::move(mechanisms);
}

void SmtpReceiver::RequireLogin(std::string name, std::string password) {
  const std::lock_guard<std::mutex> hold(lock_);
  requiredLogin_ = name.empty() ? std::string() : name + " " + password;
}

std::size_t SmtpReceiver::Refusals() {
  const std::lock_guard<std::mutex> hold(lock_);
  return refusals_;
}

bool SmtpReceiver::WaitForRefusals(std::size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return refusals_ >= count; });
}

void SmtpReceiver::UseTls(std::shared_ptr<ssl_ctx_st> identity) {
  const std::lock_guard<std::mutex> hold(lock_);
  identity_ = std::move(identity);
}

std::vector<SmtpReceiver::Mail> SmtpReceiver::Mails() {
  const std::lock_guard<std::mutex> hold(lock_);
  return mails_;
}

std::vector<std::string> SmtpReceiver::Wires() {
  const std::lock_guard<std::mutex> hold(lock_);
  return wires_;
}

bool SmtpReceiver::WaitForHandshakes(std::size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return handshakes_ >= count; });
}

bool SmtpReceiver::WaitForWire(const std::string& part, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
    return !wires_.empty() && wires_.back().find(part) != std::string::npos;
  });
}

void SmtpReceiver::Record(const char* data, std::size_t size) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    wires_.back().append(data, size);
  }
  changed_.notify_all();
}

long SmtpReceiver::ReceiveSome(os::Socket& socket, char* buffer, std::size_t size) {
  for (;;) {
    if (tls_) {
      const int n = SSL_read(tls_->ssl(), buffer, static_cast<int>(size));
      if (n > 0) return n;
      if (SSL_get_error(tls_->ssl(), n) != SSL_ERROR_WANT_READ || !SendPlain(socket, tls_->Outgoing())) return -1;
    }
    char raw[4096];
    const long got = socket.Receive(tls_ ? raw : buffer, tls_ ? sizeof raw : size);
    if (got <= 0) return got;
    Record(tls_ ? raw : buffer, static_cast<std::size_t>(got));
    if (!tls_) return got;
    tls_->Feed(raw, static_cast<std::size_t>(got));
  }
}

bool SmtpReceiver::Send(os::Socket& socket, const std::string& text) {
  if (!tls_) return SendPlain(socket, text);
  return SSL_write(tls_->ssl(), text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size()) &&
         SendPlain(socket, tls_->Outgoing());
}

bool SmtpReceiver::StartTls(os::Socket& socket, ssl_ctx_st* identity) {
  tls_ = std::make_unique<ServerTls>(identity);
  for (;;) {
    const int done = SSL_do_handshake(tls_->ssl());
    const bool wants_more = done != 1 && SSL_get_error(tls_->ssl(), done) == SSL_ERROR_WANT_READ;
    if (!SendPlain(socket, tls_->Outgoing())) return false;
    if (done == 1) return true;
    if (!wants_more) return false;
    char raw[4096];
    const long got = socket.Receive(raw, sizeof raw);
    if (got <= 0) return false;
    Record(raw, static_cast<std::size_t>(got));
    tls_->Feed(raw, static_cast<std::size_t>(got));
  }
}

bool SmtpReceiver::WaitForMails(std::size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return mails_.size() >= count; });
}

bool SmtpReceiver::WaitForConversations(std::size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                           [&] { return conversations_ >= count; });
}

void SmtpReceiver::CloseSilent() {
  const std::lock_guard<std::mutex> hold(lock_);
  held_.clear();
}

uint32_t SmtpReceiver::Run() {
  for (;;) {
    os::Socket socket;
    if (listener_.Accept(&socket) != os::kErrorSuccess) return 0;
    socket.SetReceiveTimeout(kLineWaitMs);
    Converse(socket);
    pending_.clear();
    tls_.reset();
    if (socket.IsValid()) {
      const std::lock_guard<std::mutex> hold(lock_);
      held_.push_back(std::move(socket));  // a silent one stays open
    }
  }
}

bool SmtpReceiver::ReadLine(os::Socket& socket, std::string* line) {
  for (;;) {
    const std::size_t end = pending_.find("\r\n");
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      return true;
    }
    char buffer[4096];
    const long got = ReceiveSome(socket, buffer, sizeof buffer);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

void SmtpReceiver::Converse(os::Socket& socket) {
  Behaviour behaviour;
  std::vector<std::string> mechanisms;
  std::shared_ptr<ssl_ctx_st> identity;
  std::string required;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ++conversations_;
    wires_.emplace_back();
    behaviour = behaviour_;
    mechanisms = mechanisms_;
    identity = identity_;
    required = requiredLogin_;
  }
  changed_.notify_all();
  if (behaviour == Behaviour::kSilent) return;  // held open, never read
  const auto finish = [&socket] { socket.Close(); };
  if (behaviour == Behaviour::kRefuseGreeting) {
    Send(socket, "554 5.3.2 no service for you\r\n");
    return finish();
  }
  Send(socket, "220 test.local ESMTP ready\r\n");
  Mail mail;
  const auto refuse = [&](const char* reply) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ++refusals_;
    }
    changed_.notify_all();
    Send(socket, reply);
  };
  // Takes a login given as "MECHANISM name password", unless another one is required.
  const auto logIn = [&](std::string login) {
    if (!required.empty() && login.substr(login.find(' ') + 1) != required) {
      return refuse("535 5.7.8 authentication credentials invalid\r\n");
    }
    mail.login = std::move(login);
    Send(socket, "235 2.7.0 accepted\r\n");
  };
  std::string line;
  while (ReadLine(socket, &line)) {
    const std::string verb = line.substr(0, line.find(' '));
    if (verb == "EHLO") {
      mail.helo = line.substr(5);
      std::string reply = "250-test.local\r\n";
      if (identity && !tls_) reply += "250-STARTTLS\r\n";
      if (!mechanisms.empty()) {
        reply += "250-AUTH";
        for (const std::string& m : mechanisms) reply += " " + m;
        reply += "\r\n";
      }
      Send(socket, reply + "250 8BITMIME\r\n");
    } else if (line == "STARTTLS" && identity && !tls_) {
      if (behaviour == Behaviour::kRefuseStartTls) {
        Send(socket, "454 4.7.0 TLS not available now\r\n");
        continue;
      }
      if (behaviour == Behaviour::kReplyAfterGoAhead) {
        Send(socket, "220 2.0.0 go ahead\r\n250-test.local\r\n250 AUTH PLAIN\r\n");
      } else {
        Send(socket, "220 2.0.0 go ahead\r\n");
      }
      if (behaviour == Behaviour::kStallInHandshake) {
        char buffer[4096];
        ReceiveSome(socket, buffer, sizeof buffer);  // the client's hello
        return;                                      // held open, never answered
      }
      if (behaviour == Behaviour::kGarbageInHandshake) {
        Send(socket, "220 this is no TLS record at all\r\n");
        char buffer[4096];
        ReceiveSome(socket, buffer, sizeof buffer);
        return finish();
      }
      if (behaviour == Behaviour::kCloseInHandshake) {
        char buffer[4096];
        ReceiveSome(socket, buffer, sizeof buffer);  // the client's hello
        return finish();
      }
      pending_.clear();
      if (!StartTls(socket, identity.get())) return finish();
      {
        const std::lock_guard<std::mutex> hold(lock_);
        ++handshakes_;
      }
      changed_.notify_all();
      if (behaviour == Behaviour::kSilentAfterHandshake) return;  // held open, never answered
      mail = Mail{};
      mail.tls = true;
    } else if (verb == "HELO") {
      mail.helo = line.substr(5);
      Send(socket, "250 test.local\r\n");
    } else if (line.rfind("AUTH PLAIN ", 0) == 0) {
      std::string credentials = Decoded(line.substr(11));
      for (char& c : credentials) c = c == '\0' ? ' ' : c;
      logIn("PLAIN" + credentials);
    } else if (line == "AUTH LOGIN") {
      std::string name, password;
      if (!Send(socket, "334 VXNlcm5hbWU6\r\n") || !ReadLine(socket, &name) ||
          !Send(socket, "334 UGFzc3dvcmQ6\r\n") || !ReadLine(socket, &password)) {
        return finish();
      }
      logIn("LOGIN " + Decoded(name) + " " + Decoded(password));
    } else if (line.rfind("MAIL FROM:", 0) == 0) {
      if (!required.empty() && mail.login.empty()) {
        refuse("530 5.7.0 authentication required\r\n");
        continue;
      }
      mail.from = Bracketed(line);
      Send(socket, "250 2.1.0 ok\r\n");
    } else if (line.rfind("RCPT TO:", 0) == 0) {
      mail.recipients.push_back(Bracketed(line));
      Send(socket, "250 2.1.5 ok\r\n");
    } else if (line == "DATA") {
      Send(socket, "354 go on\r\n");
      if (behaviour == Behaviour::kCloseInData) {
        char buffer[64];
        ReceiveSome(socket, buffer, sizeof buffer);  // the first bytes of the message, then away
        return finish();
      }
      std::string text;
      while (ReadLine(socket, &line) && line != ".") {
        text += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
      }
      mail.message = text;
      {
        const std::lock_guard<std::mutex> hold(lock_);
        mails_.push_back(mail);
      }
      changed_.notify_all();
      Send(socket, "250 2.0.0 queued\r\n");
      const bool tls = mail.tls;
      mail = Mail{};
      mail.tls = tls;
    } else if (verb == "QUIT") {
      Send(socket, "221 bye\r\n");
      return finish();
    } else {
      Send(socket, "500 unknown\r\n");
    }
  }
  finish();
}

}  // namespace test_support
