// One conversation with a mail server that hands it one event e-mail: greeting, EHLO (HELO for
// a server that knows no extensions), a login by AUTH PLAIN or AUTH LOGIN when the mail names
// one, MAIL FROM, one RCPT TO per recipient, DATA with the composed message, QUIT.
//
// Every wait (the name's lookup, the connection, each reply, each send) ends after the time-out
// it was made with, and Abort ends the conversation at once from any other thread. The outcome
// says why a mail was not sent in words that never hold the password (nor its encoded forms):
// the step, the server's reply code and its text. Deliver and the destructor belong to one
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/net.h"

namespace storage_service::control {

struct EventMail;

struct SmtpOutcome {
  bool sent = false;
  std::string failure;                   // why not, when not sent
  std::vector<std::string> refused;      // recipients the server refused (sent to the others)
};

class SmtpSession {
 public:
  explicit SmtpSession(std::uint32_t timeout_ms) : timeout_ms_(timeout_ms) {}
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

  const std::uint32_t timeout_ms_;
  std::mutex socket_lock_;   // around the socket's making and closing, and Abort's shutdown
  os::Socket socket_;
  std::atomic<bool> aborted_{false};
  std::string received_;     // read, not yet taken as reply lines
};

}  // namespace storage_service::control
