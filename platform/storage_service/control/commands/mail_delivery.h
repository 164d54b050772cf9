// The e-mails of the event rules, sent by a thread of their own so that the thread an event
// comes on never waits for a mail server: a bounded queue, one mail at a time, each to its
// rule's server with its own conversation (smtp_session.h), never sent twice.
//
// A full queue drops the new mail and counts it; the count goes to the log in one line once the
// mail under way ends, never one line per mail. A mail that fails is logged
// with its rule and why, without its password; one sent says whether it went over TLS. Post is safe from any thread; Start and Stop
// belong to the owner. Stop ends the mail being sent at once and drops the waiting ones (their
// number logged).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/os/thread.h"
#include "platform/storage_service/control/commands/event_mail.h"

namespace ssc {
class LoggerObject;
}

namespace storage_service::control {

class SmtpSession;
struct SmtpSettings;

struct MailDeliverySettings {
  // How long the connection, the TLS handshake, each reply of the server and each send may take.
  std::uint32_t timeout_ms = 30'000;
  // The mails that may wait at once.
  std::size_t queue_limit = 64;
  // The name the service greets a mail server with and names its messages by.
  std::string host_name = "localhost";
  // The PEM file of the authorities that vouch for mail servers' certificates; empty: the
  // system's store.
  std::string ca_file;
  // A mail may go without TLS where its server offers none or its TLS fails, a rule's password
  // then in clear.
  bool plain_allowed = false;
};

class MailDelivery {
 public:
  MailDelivery(ssc::LoggerObject* log, MailDeliverySettings settings);
  ~MailDelivery();  // Stop
  MailDelivery(const MailDelivery&) = delete;
  MailDelivery& operator=(const MailDelivery&) = delete;

  // False with `error` when the trusted certificates cannot be read or the thread cannot be
  // made.
  bool Start(std::string* error);
  void Stop();

  // Queues `mail`; false when the queue is full or the delivery does not run (the mail is
  // dropped and counted).
  bool Post(EventMail mail);

 private:
  uint32_t Run();
  void Send(const EventMail& mail);
  // Under lock_: writes the count of dropped mails, if any, and starts it again.
  void LogDropped(const char* why);

  ssc::LoggerObject* const log_;
  const MailDeliverySettings settings_;
  std::unique_ptr<const SmtpSettings> session_settings_;  // from Start on
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<EventMail> queue_;                // guarded by lock_
  std::uint64_t dropped_ = 0;                  // guarded by lock_
  bool running_ = false;                       // guarded by lock_
  std::shared_ptr<SmtpSession> current_;       // guarded by lock_: the conversation under way
  os::Thread thread_;
};

}  // namespace storage_service::control
