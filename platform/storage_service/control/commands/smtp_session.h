// One conversation with a mail server that hands it one event e-mail: greeting, EHLO (HELO for
// a server that knows no extensions), STARTTLS when the server offers it (the server proving
// itself by its certificate as the rule's server name, then EHLO again), a login by AUTH PLAIN
// or AUTH LOGIN when the mail names one, MAIL FROM, one RCPT TO per recipient, DATA with the
// composed message, QUIT.
//
// A password goes over TLS only. A server that offers no STARTTLS gets a mail with a login
// only when the settings allow plain mails; once a server offered STARTTLS, a mail whose TLS
// fails (a refusal, the handshake, the certificate) is not sent, or, when the settings allow
// plain mails, is sent over a new connection without TLS.
//
// Every wait (the name's lookup, the connection, each reply, each send) ends after the time-out
// it was made with, and Abort ends the conversation at once from any other thread. The outcome
// says why a mail was not sent in words that never hold the password (nor its encoded forms):
// the step, the server's reply code and its text. Deliver and the destructor belong to one
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/net.h"

namespace os {
class TlsClient;
class TlsTrust;
}  // namespace os

namespace storage_service::control {

struct EventMail;

struct SmtpOutcome {
  bool sent = false;
  std::string failure;                   // why not, when not sent
  std::vector<std::string> refused;      // recipients the server refused (sent to the others)
  std::string without_tls;               // why it went without TLS, when it did
};

struct SmtpSettings {
  // How long the connection, the TLS handshake, each reply and each send may take.
  std::uint32_t timeout_ms = 30'000;
  // Who vouches for the servers' certificates.
  std::shared_ptr<const os::TlsTrust> trust;
  // A mail may go without TLS where the server offers none or its TLS fails, its login in clear.
  bool plain_allowed = false;
};

class SmtpSession {
 public:
  explicit SmtpSession(SmtpSettings settings);
  ~SmtpSession();
  SmtpSession(const SmtpSession&) = delete;
  SmtpSession& operator=(const SmtpSession&) = delete;

  // Sends `message` (ComposeMessage's text) to the mail's recipients through its server,
  // greeting it as `helo_name`.
  SmtpOutcome Deliver(const EventMail& mail, std::string_view helo_name, std::string_view message);

  // Ends a Deliver in progress (and any later one) at once. Any thread.
  void Abort();

 private:
  struct Reply {
    int code = 0;
    std::vector<std::string> lines;  // the texts after each line's code
  };
  // The addresses of a mail server's name or address, looked up within the time-out.
  bool Resolve(const std::string& host, std::vector<os::Ipv4Address>* addresses);
  bool Connect(const EventMail& mail, std::string* failure);
  bool Send(std::string_view text, std::string_view step, std::string* failure);
  bool ReadReply(Reply* reply, std::string_view step, std::string* failure);
  // Sends `command` (`shown` in a failure, in place of a credential) and reads the reply;
  // false with `failure` when it cannot, or when the reply's code is not `expected` (a first
  // digit, or a whole code when it is 100 or more).
  bool Exchange(std::string_view command, std::string_view step, int expected, Reply* reply,
                std::string* failure);
  bool LogIn(const EventMail& mail, const std::vector<std::string>& mechanisms, std::string* failure);
  // After the first EHLO: turns the conversation into TLS when the server offers it, and says
  // whether it may go on without (`*fallback` when only a new plain connection could).
  bool Secure(const EventMail& mail, std::string_view helo_name, bool tls_wanted, Reply* reply,
              std::string* without_tls, bool* fallback, std::string* failure);
  // One conversation from the connection to QUIT; STARTTLS is asked for only when
  // `tls_wanted`.
  void Converse(const EventMail& mail, std::string_view helo_name, std::string_view message, bool tls_wanted,
                SmtpOutcome* outcome, bool* fallback);
  void Disconnect();

  const SmtpSettings settings_;
  const std::uint32_t timeout_ms_;
  std::mutex socket_lock_;   // around the socket's making and closing, and Abort's shutdown
  os::Socket socket_;
  std::unique_ptr<os::TlsClient> tls_;  // over socket_, after STARTTLS
  std::atomic<bool> aborted_{false};
  std::string received_;     // read, not yet taken as reply lines
};

}  // namespace storage_service::control
