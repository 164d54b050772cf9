// A mail server of a test on 127.0.0.1 (an ephemeral port): it takes the service's e-mails and
// keeps what each conversation carried (its greeting name, its login, envelope and message),
// or plays a faulty server: one that refuses at its greeting, one that never answers nor
// reads, one that closes the connection in the middle of the message. One conversation at a
// time, on a thread of its own; every member is safe from the test's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/net.h"
#include "platform/os/thread.h"

namespace storage_service::e2e {

class SmtpReceiver {
 public:
  enum class Behaviour { kAccept, kRefuseGreeting, kSilent, kCloseInData };

  struct Mail {
    std::string helo;                     // the name after EHLO or HELO
    std::string login;                    // "PLAIN name password" or "LOGIN name password"
    std::string from;                     // inside MAIL FROM:<...>
    std::vector<std::string> recipients;  // inside each RCPT TO:<...>
    std::string message;                  // the DATA text, dot-stuffing undone, without the end mark
  };

  SmtpReceiver() = default;
  ~SmtpReceiver();
  SmtpReceiver(const SmtpReceiver&) = delete;
  SmtpReceiver& operator=(const SmtpReceiver&) = delete;

  bool Start(std::string* error);
  std::uint16_t port() const { return port_; }

  // How the next conversations go, and the login mechanisms an EHLO reply offers (none: no
  // AUTH line).
  void Play(Behaviour behaviour, std::vector<std::string> mechanisms = {"PLAIN", "LOGIN"});

  std::vector<Mail> Mails();
  // Waits until `count` mails came in all, or conversations began, at most `timeout_ms`.
  bool WaitForMails(std::size_t count, int timeout_ms);
  bool WaitForConversations(std::size_t count, int timeout_ms);
  // Closes the silent conversations held open so far.
  void CloseSilent();

 private:
  uint32_t Run();
  void Converse(os::Socket& socket);
  bool ReadLine(os::Socket& socket, std::string* line);

  os::Socket listener_;
  std::uint16_t port_ = 0;
  os::Thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  Behaviour behaviour_ = Behaviour::kAccept;                 // guarded by lock_
  std::vector<std::string> mechanisms_ = {"PLAIN", "LOGIN"};  // guarded by lock_
  std::vector<Mail> mails_;                                  // guarded by lock_
  std::size_t conversations_ = 0;                            // guarded by lock_
  std::vector<os::Socket> held_;  // guarded by lock_: the silent conversations, open until closed
  std::string pending_;           // the thread's: read, not yet taken as a line
};

}  // namespace storage_service::e2e
