/*
 * Sends queued event mails one at a time on a worker thread. Post queues a mail and wakes Run,
 * which takes the oldest, sets up its session in current_ and calls Send to compose, deliver and
 * log it. The queue, the running flag, the drop count and current_ share lock_, which is not held
 * during a delivery, so Post and Stop need not wait for a mail server. Post refuses mails until
 * Start has set the running flag.
 */
#include "platform/storage_service/control/commands/mail_delivery.h"

#include "platform/os/clock.h"
#include "platform/os/crypto.h"
#include "platform/os/time.h"
#include "platform/os/tls_client.h"
#include "platform/storage_service/control/commands/smtp_session.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace storage_service::control {
namespace {

constexpr char kSource[] = "event mail";
constexpr char kQueueFull[] = "more were waiting to be sent than the queue takes";

// The part of a Message-ID before its '@': random, so two services never give one twice.
std::string MessageIdPart() {
  unsigned char bytes[16] = {};
  os::RandomBytes(bytes, sizeof bytes);
  std::string text;
  for (unsigned char b : bytes) {
    text += "0123456789abcdef"[b >> 4];
    text += "0123456789abcdef"[b & 15];
  }
  return text;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

}  // namespace

MailDelivery::MailDelivery(ssc::LoggerObject* log, MailDeliverySettings settings)
    : log_(log), settings_(std::move(settings)) {}

MailDelivery::~MailDelivery() { Stop(); }

bool MailDelivery::Start(std::string* error) {
  std::shared_ptr<const os::TlsTrust> trust = os::TlsTrust::Load(settings_.ca_file, error);
  if (!trust) {
    *error = "the event e-mails cannot check mail servers: " + *error;
    return false;
  }
  // Made before the thread starts, because Run dereferences it for each mail without a check.
  session_settings_ = std::make_unique<const SmtpSettings>(
      SmtpSettings{settings_.timeout_ms, std::move(trust), settings_.plain_allowed});
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Set before the thread exists: Run returns as soon as it finds the flag false. A failed start
    // takes it back, so that Stop does not join a thread that never ran.
    running_ = true;
  }
  if (thread_.Start([this] { return Run(); }, {"event mail"}) != os::kErrorSuccess) {
    const std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
    *error = "cannot start the thread of the event e-mails: " + os::ErrorText(os::ThreadError());
    return false;
  }
  return true;
}

void MailDelivery::Stop() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Lets the destructor follow an explicit Stop, or a Start that failed, without a second join.
    if (!running_) return;
    running_ = false;
    // Run resets current_ under the same lock, so the session cannot go away during this call.
    if (current_) current_->Abort();
  }
  wake_.notify_all();
  // Joined with lock_ released, since Run needs it to finish.
  thread_.Join(os::kInfinite);
}

bool MailDelivery::Post(EventMail mail) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // The mail under way has already left the queue, so a limit of 64 allows 64 waiting besides
    // it.
    if (!running_ || queue_.size() >= settings_.queue_limit) {
      ++dropped_;
      return false;
    }
    queue_.push_back(std::move(mail));
  }
  wake_.notify_one();
  return true;
}

void MailDelivery::LogDropped(const char* why) {
  if (dropped_ == 0) return;
  ssc::WriteLog(log_, ssc::kLogAlways, kLogCategoryService, kSource, "%llu event e-mails were dropped: %s",
                static_cast<unsigned long long>(dropped_), why);
  dropped_ = 0;
}

uint32_t MailDelivery::Run() {
  for (;;) {
    EventMail mail;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return !running_ || !queue_.empty(); });
      // Comes before the check for a stop, so that drops counted up to then still reach the log.
      LogDropped(kQueueFull);
      if (!running_) {
        if (!queue_.empty()) {
          ssc::WriteLog(log_, ssc::kLogAlways, kLogCategoryService, kSource,
                        "%zu event e-mails were not sent: the service stopped", queue_.size());
        }
        queue_.clear();
        return 0;
      }
      mail = std::move(queue_.front());
      queue_.pop_front();
      // Made in the same locked section that saw running_ true: a Stop that comes later finds this
      // session to abort.
      current_ = std::make_shared<SmtpSession>(*session_settings_);
    }
    Send(mail);
    const std::lock_guard<std::mutex> hold(lock_);
    current_.reset();
    // The mails dropped while this one was under way, at once rather than with the next one.
    LogDropped(kQueueFull);
  }
}

void MailDelivery::Send(const EventMail& mail) {
  // A reference of its own keeps the session alive while Deliver runs without the lock.
  std::shared_ptr<SmtpSession> session;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    session = current_;
  }
  const std::string message =
      ComposeMessage(mail, MailDate(os::ToUnixSeconds(os::CurrentClock().UtcNow())), MessageIdPart(),
                     settings_.host_name);
  const SmtpOutcome outcome = session->Deliver(mail, settings_.host_name, message);
  const std::string server = mail.host + ":" + std::to_string(mail.port);
  if (!outcome.sent) {
    ssc::WriteLog(log_, ssc::kLogAlways, kLogCategoryService, kSource,
                  "the e-mail of event rule %s through '%s' was not sent: %s", mail.cookie.c_str(),
                  server.c_str(), outcome.failure.c_str());
    return;
  }
  if (!outcome.refused.empty()) {
    ssc::WriteLog(log_, ssc::kLogAlways, kLogCategoryService, kSource,
                  "the mail server '%s' refused recipients of event rule %s: %s", server.c_str(),
                  mail.cookie.c_str(), Joined(outcome.refused).c_str());
  }
  const std::string how = outcome.without_tls.empty() ? "over TLS" : "without TLS: " + outcome.without_tls;
  // Refused recipients are taken off the count: 5 recipients with 2 refused are logged as 3.
  ssc::WriteLog(log_, ssc::kLogInfo, kLogCategoryService, kSource,
                "the e-mail of event rule %s went through '%s' to %zu recipients, %s", mail.cookie.c_str(),
                server.c_str(), mail.recipients.size() - outcome.refused.size(), how.c_str());
}

}  // namespace storage_service::control
