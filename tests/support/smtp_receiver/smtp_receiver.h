// A mail server of a test on 127.0.0.1 (an ephemeral port): it takes the service's e-mails and
// keeps what each conversation carried (its greeting name, its login, envelope and message,
// whether it came over TLS) and every byte it received as it came off the wire, or plays a
// faulty server: one that refuses at its greeting, one that never answers nor reads, one that
// closes the connection in the middle of the message, and, after offering STARTTLS, one that
// refuses it, sends garbage or closes or stalls in the handshake, or adds a reply to its
// go-ahead, or insists on a login. With a TLS identity it offers STARTTLS (and the login in both EHLO replies);
// without one it offers no STARTTLS. One conversation at a time, on a thread of its own; every
// member is safe from the test's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/net.h"
#include "platform/os/thread.h"

struct ssl_ctx_st;

namespace test_support {

class ServerTls;

class SmtpReceiver {
 public:
  enum class Behaviour {
    kAccept,
    kRefuseGreeting,
    kSilent,
    kCloseInData,
    kRefuseStartTls,        // 454 to STARTTLS
    kGarbageInHandshake,    // the go-ahead, then bytes that are no TLS
    kCloseInHandshake,      // the go-ahead, the client's first bytes read, then away
    kStallInHandshake,      // the go-ahead, the client's first bytes read, then held open in silence
    kReplyAfterGoAhead,     // a second reply in the go-ahead's packet, then TLS
    kSilentAfterHandshake,  // TLS, then never an answer, held open
  };

  struct Mail {
    std::string helo;                     // the name after EHLO or HELO
    std::string login;                    // "PLAIN name password" or "LOGIN name password"
    std::string from;                     // inside MAIL FROM:<...>
    std::vector<std::string> recipients;  // inside each RCPT TO:<...>
    std::string message;                  // the DATA text, dot-stuffing undone, without the end mark
    bool tls = false;                     // it came over TLS
  };

  SmtpReceiver();
  ~SmtpReceiver();
  SmtpReceiver(const SmtpReceiver&) = delete;
  SmtpReceiver& operator=(const SmtpReceiver&) = delete;

  bool Start(std::string* error);
  std::uint16_t port() const { return port_; }

  // How the next conversations go, and the login mechanisms an EHLO reply offers (none: no
  // AUTH line).
  void Play(Behaviour behaviour, std::vector<std::string> mechanisms = {"PLAIN", "LOGIN"});

  // From the next conversation on, a mail is taken only after a login as `name` with
  // `password` (by either mechanism): a wrong login is answered 535, a mail before a login 530,
  // each counted as a refusal. Empty names: any sender is taken.
  void RequireLogin(std::string name, std::string password);
  std::size_t Refusals();
  bool WaitForRefusals(std::size_t count, int timeout_ms);

  // The server's TLS identity from the next conversation on; null: no STARTTLS offered.
  void UseTls(std::shared_ptr<ssl_ctx_st> identity);

  std::vector<Mail> Mails();
  // The bytes of each conversation so far as they came off the wire, in order.
  std::vector<std::string> Wires();
  // Waits until `count` mails came in all, or conversations began, at most `timeout_ms`.
  bool WaitForMails(std::size_t count, int timeout_ms);
  bool WaitForConversations(std::size_t count, int timeout_ms);
  // Waits until `count` TLS handshakes ended well in all, at most `timeout_ms`.
  bool WaitForHandshakes(std::size_t count, int timeout_ms);
  // Waits until the last conversation's bytes hold `part`, at most `timeout_ms`.
  bool WaitForWire(const std::string& part, int timeout_ms);
  // Closes the silent conversations held open so far.
  void CloseSilent();

 private:
  uint32_t Run();
  void Converse(os::Socket& socket);
  bool ReadLine(os::Socket& socket, std::string* line);
  // The conversation's reads and sends, through TLS once it runs.
  long ReceiveSome(os::Socket& socket, char* buffer, std::size_t size);
  bool Send(os::Socket& socket, const std::string& text);
  bool StartTls(os::Socket& socket, ssl_ctx_st* identity);
  void Record(const char* data, std::size_t size);

  os::Socket listener_;
  std::uint16_t port_ = 0;
  os::Thread thread_;
  std::mutex lock_;
  std::condition_variable changed_;
  Behaviour behaviour_ = Behaviour::kAccept;                 // guarded by lock_
  std::vector<std::string> mechanisms_ = {"PLAIN", "LOGIN"};  // guarded by lock_
  std::shared_ptr<ssl_ctx_st> identity_;                     // guarded by lock_
  std::vector<Mail> mails_;                                  // guarded by lock_
  std::vector<std::string> wires_;                           // guarded by lock_
  std::size_t conversations_ = 0;                            // guarded by lock_
  std::size_t handshakes_ = 0;                               // guarded by lock_
  std::string requiredLogin_;                                // guarded by lock_: "name password"
  std::size_t refusals_ = 0;                                 // guarded by lock_
  std::vector<os::Socket> held_;  // guarded by lock_: the silent conversations, open until closed
  std::string pending_;           // the thread's: read, not yet taken as a line
  std::unique_ptr<ServerTls> tls_;  // the thread's: the conversation's TLS, once it runs
};

}  // namespace test_support
