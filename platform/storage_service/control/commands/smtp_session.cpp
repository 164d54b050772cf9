/*
 * Delivers one e-mail to a mail server as a lock-step SMTP dialogue over a single socket. Deliver
 * runs Converse, which connects, greets, lets Secure switch to TLS, logs in, names the sender and
 * recipients, and passes the text on. Those steps go through Exchange, which pairs one Send with
 * one ReadReply. Both use tls_ once it is set and the bare socket before that, while bytes read
 * beyond a reply wait in received_ for the next one. Abort may run on another thread: it raises
 * aborted_, which the waits look at, and shares the socket with the session under socket_lock_.
 */
#include "platform/storage_service/control/commands/smtp_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/os/base64.h"
#include "platform/os/error.h"
#include "platform/os/tls_client.h"
#include "platform/storage_service/control/commands/event_mail.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace storage_service::control {
namespace {

using Clock = std::chrono::steady_clock;

// A reply line longer than this, or a reply of more lines, is no mail server's.
constexpr std::size_t kLongestReplyLine = 4096;
constexpr std::size_t kMostReplyLines = 100;
// How much of a server's text a failure shows.
constexpr std::size_t kShownReplyText = 200;
// The longest a connection waits between two looks at Abort.
constexpr std::uint32_t kConnectSliceMs = 100;

// Rounds down to whole milliseconds and never goes below 0, so 0.4 ms left already counts as
// expired. Callers take 0 to mean that the time is up.
std::uint32_t MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<std::uint32_t>(left);
}

// A server's text as a log line may show it: printable ASCII, cut short.
std::string Shown(std::string_view text) {
  // The text ends up inside failure messages, so a control byte or a non-ASCII byte becomes '?': a
  // tab gives one, a two-byte UTF-8 letter gives two.
  std::string shown;
  for (char c : text.substr(0, kShownReplyText)) shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  return shown;
}

// Takes the length from the view and not from a terminator, because the AUTH PLAIN credentials
// contain NUL bytes.
std::string Base64Of(std::string_view text) { return os::Base64Encode(text.data(), text.size()); }

// The mechanisms of an "AUTH" line of the EHLO reply, upper-case.
std::vector<std::string> AuthMechanisms(const std::vector<std::string>& lines) {
  std::vector<std::string> mechanisms;
  for (const std::string& line : lines) {
    // Accepts both "AUTH PLAIN LOGIN" and the older "AUTH=LOGIN" spelling. The size test comes
    // first because line[4] is read after it.
    if (line.size() < 5 || !ssc::EqualsNoCase(std::string_view(line).substr(0, 4), "AUTH") ||
        (line[4] != ' ' && line[4] != '=')) {
      continue;
    }
    std::size_t start = 5;
    // Splits at spaces: for "AUTH PLAIN login" the first word runs from 5 to 10 and the second
    // from 11 to the end, giving PLAIN and LOGIN. Doubled spaces yield empty words, which are
    // dropped.
    while (start < line.size()) {
      std::size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      std::string word = line.substr(start, end - start);
      // The cast to unsigned char matters, since toupper is undefined for negative values and a
      // server may send bytes above 0x7f.
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!word.empty()) mechanisms.push_back(word);
      start = end + 1;
    }
  }
  return mechanisms;
}

// Compares exactly, so `name` has to be upper-case, as AuthMechanisms leaves its words.
bool Offers(const std::vector<std::string>& mechanisms, std::string_view name) {
  return std::find(mechanisms.begin(), mechanisms.end(), name) != mechanisms.end();
}

// Whether an EHLO reply's extension lines (after its first) name `keyword`.
bool OffersExtension(const std::vector<std::string>& lines, std::string_view keyword) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line(lines[i]);
    // Only the first word counts: "SIZE 1000" matches SIZE. Without a space, find gives npos and
    // substr keeps the whole line.
    if (ssc::EqualsNoCase(line.substr(0, line.find(' ')), keyword)) return true;
  }
  return false;
}

constexpr char kStopped[] = "the service stopped";

// A name lookup that may outlive its asker: the resolver has no time-out of its own, and a
// mail server's name that does not answer must not hold the mail thread (nor a stop) longer
// than the session's time-out.
struct NameLookup {
  // Guards the fields below it, which the lookup thread writes and Resolve reads.
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  os::ErrorCode result = os::kErrorHostNotFound;
  std::vector<os::Ipv4Address> addresses;
};

}  // namespace

// timeout_ms_ is read from settings_ and not from the parameter, which has been moved from by
// then. This relies on settings_ being declared before timeout_ms_ in the class.
SmtpSession::SmtpSession(SmtpSettings settings) : settings_(std::move(settings)), timeout_ms_(settings_.timeout_ms) {}

// Defined here because the header only forward-declares os::TlsClient, and destroying the
// unique_ptr needs the complete type.
SmtpSession::~SmtpSession() = default;

// Hands the lookup to a detached thread and waits for it in short slices, so that the time-out and
// Abort hold even while the resolver blocks. A numeric address needs no thread and returns at
// once.
bool SmtpSession::Resolve(const std::string& host, std::vector<os::Ipv4Address>* addresses) {
  if (const auto numeric = os::ParseIpv4(host)) {
    addresses->push_back(*numeric);
    return true;
  }
  // Shared between this call and the thread, so whichever of them finishes last frees it.
  auto lookup = std::make_shared<NameLookup>();
  try {
    // Detached: a lookup still running when the session gives up ends by itself later and
    // touches nothing but its own shared state.
    std::thread([lookup, host] {
      std::vector<os::Ipv4Address> found;
      const os::ErrorCode result = os::ResolveIpv4(host, &found);
      // Taken only after ResolveIpv4 has returned. Holding it during the lookup would keep Resolve
      // from waking to check its deadline and aborted_.
      const std::lock_guard<std::mutex> hold(lookup->lock);
      lookup->result = result;
      lookup->addresses = std::move(found);
      lookup->done = true;
      lookup->done_signal.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
  std::unique_lock<std::mutex> hold(lookup->lock);
  // Abort does not signal done_signal, so each wait lasts at most kConnectSliceMs before aborted_
  // is looked at again. wait_for releases the lock meanwhile, which lets the thread store its
  // result.
  while (!lookup->done && !aborted_ && MsLeft(deadline) > 0) {
    lookup->done_signal.wait_for(hold, std::chrono::milliseconds(std::min(MsLeft(deadline), kConnectSliceMs)));
  }
  if (!lookup->done || lookup->result != os::kErrorSuccess || lookup->addresses.empty()) return false;
  *addresses = lookup->addresses;
  return true;
}

void SmtpSession::Abort() {
  // The flag goes up before the lock is taken. If Abort gets the lock first, Connect then sees the
  // flag and makes no socket; if Connect gets it first, Abort finds the new socket and shuts it
  // down. The flag is not lowered again, so later deliveries fail too.
  aborted_ = true;
  const std::lock_guard<std::mutex> hold(socket_lock_);
  if (socket_.IsValid()) socket_.Shutdown();
}

// Tries the addresses in order and keeps the first that connects. On false the socket is closed
// again, so the caller has nothing to undo.
bool SmtpSession::Connect(const EventMail& mail, std::string* failure) {
  const std::string where = "'" + mail.host + ":" + std::to_string(mail.port) + "'";
  std::vector<os::Ipv4Address> addresses;
  if (!Resolve(mail.host, &addresses)) {
    *failure = aborted_ ? kStopped
                        : "the mail server " + where + " is not found within " + std::to_string(timeout_ms_) + " ms";
    return false;
  }
  // Reported when no address yields an error of its own; otherwise the latest such error replaces
  // it.
  std::string last = "the connection timed out";
  for (const os::Ipv4Address address : addresses) {
    {
      // The look at aborted_ and the creation of the socket share one locked section, so Abort
      // cannot slip in between them and miss the new socket.
      const std::lock_guard<std::mutex> hold(socket_lock_);
      if (aborted_) break;
      if (socket_.Create(os::SocketKind::kStream) != os::kErrorSuccess) {
        *failure = "no socket for the mail server " + where + ": " + os::ErrorText(os::ThreadError());
        return false;
      }
    }
    // Non-blocking only while connecting, so that Connect returns at once and the wait can be cut
    // into slices.
    socket_.SetBlocking(false);
    const os::ErrorCode started = socket_.Connect(address, static_cast<std::uint16_t>(mail.port));
    bool connected = started == os::kErrorSuccess;
    if (!connected && started == os::kErrorSocketWouldBlock) {
      // Each address gets the full time-out: three silent ones at 30000 ms can take 90 seconds
      // together.
      const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
      for (;;) {
        const os::ConnectWait waited = socket_.WaitConnected(std::min(MsLeft(deadline), kConnectSliceMs));
        if (waited == os::ConnectWait::kConnected) {
          connected = true;
          break;
        }
        if (waited == os::ConnectWait::kFailed) {
          last = os::ErrorText(os::ThreadError());
          break;
        }
        if (aborted_ || MsLeft(deadline) == 0) break;
      }
    } else if (!connected) {
      last = os::ErrorText(started);
    }
    if (connected && !aborted_) {
      // Send expects SendAll to take the whole text in one call, so the socket blocks again and
      // the send time-out bounds it.
      socket_.SetBlocking(true);
      socket_.SetSendTimeout(timeout_ms_);
      return true;
    }
    // Closing needs the lock because Abort may be about to shut this same socket down. The next
    // address starts with a new one.
    const std::lock_guard<std::mutex> hold(socket_lock_);
    socket_.Close();
  }
  *failure = aborted_ ? kStopped : "cannot connect to the mail server " + where + ": " + last;
  return false;
}

bool SmtpSession::Send(std::string_view text, std::string_view step, std::string* failure) {
  if (aborted_) {
    *failure = kStopped;
    return false;
  }
  if (tls_) {
    std::string why;
    const os::TlsIo io = tls_->SendAll(text.data(), text.size(), timeout_ms_, &why);
    if (io == os::TlsIo::kDone) return true;
    *failure = aborted_                      ? kStopped
               : io == os::TlsIo::kTimedOut ? "the mail server did not take " + std::string(step) + " within " +
                                                  std::to_string(timeout_ms_) + " ms"
               : io == os::TlsIo::kClosed   ? "the mail server closed the connection before " + std::string(step)
                                            : "sending " + std::string(step) + " failed: " + why;
    return false;
  }
  // Anything less than the full length counts as a failure, since a command cut short cannot be
  // resumed.
  if (socket_.SendAll(text.data(), text.size()) == static_cast<long>(text.size())) return true;
  *failure = aborted_ ? kStopped : "sending " + std::string(step) + " failed: " + os::ErrorText(os::ThreadError());
  return false;
}

// Collects lines until one has a space, or nothing, after its code: "250-SIZE" continues, "250 OK"
// or a bare "250" ends the reply. One deadline covers the whole reply, so a server that trickles
// its lines gains no extra time.
bool SmtpSession::ReadReply(Reply* reply, std::string_view step, std::string* failure) {
  reply->code = 0;
  reply->lines.clear();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
  const std::string after = " after " + std::string(step);
  for (;;) {
    // Buffered bytes are used up before the socket is read, as one read may bring several lines.
    // What follows the last line stays in received_ for the next call.
    const std::size_t end = received_.find('\n');
    if (end != std::string::npos) {
      std::string line = received_.substr(0, end);
      received_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
          !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])) ||
          (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
        *failure = "the mail server answered no reply" + after + ": '" + Shown(line) + "'";
        return false;
      }
      const int code = std::atoi(line.substr(0, 3).c_str());
      if (!reply->lines.empty() && code != reply->code) {
        *failure = "the mail server's reply" + after + " changes its code";
        return false;
      }
      reply->code = code;
      reply->lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
      if (line.size() == 3 || line[3] == ' ') return true;
      // Checked after the return for a final line, so a reply of exactly 100 lines passes, while a
      // hundredth line that announces another fails.
      if (reply->lines.size() >= kMostReplyLines) {
        *failure = "the mail server's reply" + after + " has too many lines";
        return false;
      }
      continue;
    }
    // Reached only when the buffer holds no line end. With reads of at most 2048 bytes, an
    // unfinished line grows to 6144 bytes at most before it is given up.
    if (received_.size() > kLongestReplyLine) {
      *failure = "the mail server's reply" + after + " has a line too long";
      return false;
    }
    if (aborted_) {
      *failure = kStopped;
      return false;
    }
    const std::uint32_t left = MsLeft(deadline);
    char buffer[2048];
    std::size_t got = 0;
    os::TlsIo io = os::TlsIo::kTimedOut;
    std::string why;
    if (tls_) {
      if (left > 0) io = tls_->Receive(buffer, sizeof buffer, left, &got, &why);
    } else {
      const os::ReadWait waited = left == 0 ? os::ReadWait::kTimedOut : socket_.WaitReadable(left);
      const long n = waited == os::ReadWait::kReadable ? socket_.Receive(buffer, sizeof buffer) : -1;
      io = waited == os::ReadWait::kTimedOut ? os::TlsIo::kTimedOut
           : n > 0                           ? os::TlsIo::kDone
           : n == 0                          ? os::TlsIo::kClosed
                                             : os::TlsIo::kFailed;
      if (n > 0) got = static_cast<std::size_t>(n);
      if (io == os::TlsIo::kFailed) why = os::ErrorText(os::ThreadError());
    }
    // Tested before the result of the read, because Abort's shutdown makes that read look like a
    // closed or failed connection, which would be blamed on the server.
    if (aborted_) {
      *failure = kStopped;
      return false;
    }
    if (io == os::TlsIo::kTimedOut) {
      *failure = "the mail server did not answer" + after + " within " + std::to_string(timeout_ms_) + " ms";
      return false;
    }
    if (io == os::TlsIo::kClosed) {
      *failure = "the mail server closed the connection" + after;
      return false;
    }
    if (io == os::TlsIo::kFailed) {
      *failure = "the connection to the mail server failed" + after + ": " + why;
      return false;
    }
    received_.append(buffer, got);
  }
}

bool SmtpSession::Exchange(std::string_view command, std::string_view step, int expected, Reply* reply,
                           std::string* failure) {
  // An empty command sends nothing and only reads, which is how the greeting is awaited.
  if (!command.empty() && !Send(command, step, failure)) return false;
  if (!ReadReply(reply, step, failure)) return false;
  // An `expected` of 2 accepts 250 and 251 alike, as 251 / 100 is 2; 334 accepts only 334.
  const bool matches = expected >= 100 ? reply->code == expected : reply->code / 100 == expected;
  if (matches) return true;
  *failure = "the mail server answered " + std::string(step) + " with " + std::to_string(reply->code) +
             (reply->lines.empty() ? std::string() : " " + Shown(reply->lines.back()));
  return false;
}

bool SmtpSession::LogIn(const EventMail& mail, const std::vector<std::string>& mechanisms, std::string* failure) {
  Reply reply;
  // The credentials travel only inside commands whose failures name the step, never the text.
  if (Offers(mechanisms, "PLAIN")) {
    std::string credentials;
    // The layout is NUL, login, NUL, password: "bob" and "pw" give 7 bytes. The NULs are appended
    // by count, since a "\0" literal would append nothing.
    credentials.append(1, '\0').append(mail.login).append(1, '\0').append(mail.password);
    return Exchange("AUTH PLAIN " + Base64Of(credentials) + "\r\n", "the login (AUTH PLAIN)", 235, &reply, failure);
  }
  if (Offers(mechanisms, "LOGIN")) {
    // Each && waits for the server's 334 prompt, so the password goes out only after the login
    // name was accepted.
    return Exchange("AUTH LOGIN\r\n", "AUTH LOGIN", 334, &reply, failure) &&
           Exchange(Base64Of(mail.login) + "\r\n", "the login name (AUTH LOGIN)", 334, &reply, failure) &&
           Exchange(Base64Of(mail.password) + "\r\n", "the password (AUTH LOGIN)", 235, &reply, failure);
  }
  *failure = mechanisms.empty() ? "the mail server offers no login, and the rule names one"
                                : "the mail server offers no login by PLAIN or LOGIN";
  return false;
}

bool SmtpSession::Secure(const EventMail& mail, std::string_view helo_name, bool tls_wanted, Reply* reply,
                         std::string* without_tls, bool* fallback, std::string* failure) {
  // After a HELO the lines are empty, so STARTTLS counts as not offered.
  const bool offered = OffersExtension(reply->lines, "STARTTLS");
  const std::string plain_refusal = mail.login.empty() ? std::string(", and plain e-mails are not allowed")
                                                       : ", and the rule's login is never sent without it";
  if (!offered || !tls_wanted) {
    *without_tls = !tls_wanted ? "" : "the mail server offers no STARTTLS";
    if (!tls_wanted) return true;  // the plain conversation after a failed TLS, allowed already
    if (mail.login.empty() || settings_.plain_allowed) return true;
    *failure = *without_tls + plain_refusal;
    return false;
  }
  std::string refusal;
  Reply answer;  // `reply` keeps the extensions for a conversation that goes on without TLS
  // `answer` starts with code 0, so a code below 400 covers a connection that broke before any
  // reply. A 454 with plain mails allowed lets this same connection go on, its text kept as the
  // reason.
  if (!Exchange("STARTTLS\r\n", "STARTTLS", 220, &answer, &refusal)) {
    // A refusal leaves the plain conversation as it was; a broken connection does not.
    if (aborted_ || answer.code < 400 || !settings_.plain_allowed) {
      *failure = aborted_ || answer.code < 400 ? refusal : refusal + plain_refusal;
      return false;
    }
    *without_tls = refusal;
    return true;
  }
  std::string why;
  if (!received_.empty()) {
    // What came with the go-ahead was not protected by the handshake that follows it.
    why = "the mail server sent more after its STARTTLS reply";
  } else {
    // From here on Send and ReadReply go through tls_. After a failed handshake it stays set until
    // Disconnect drops it.
    tls_ = std::make_unique<os::TlsClient>(settings_.trust, socket_);
    if (tls_->Handshake(mail.host, timeout_ms_, &why)) {
      // The protocol forgets what the server said before TLS: its extensions are asked again.
      return Exchange("EHLO " + std::string(helo_name) + "\r\n", "EHLO after STARTTLS", 2, reply, failure);
    }
  }
  // Leaves before `*fallback` is set, so a stop is not taken for a TLS failure worth a second
  // connection.
  if (aborted_) {
    *failure = kStopped;
    return false;
  }
  *fallback = settings_.plain_allowed;
  *failure = "TLS with the mail server failed: " + why;
  if (!settings_.plain_allowed) *failure += plain_refusal;
  return false;
}

void SmtpSession::Converse(const EventMail& mail, std::string_view helo_name, std::string_view message,
                           bool tls_wanted, SmtpOutcome* outcome, bool* fallback) {
  // Bytes left from an earlier conversation would otherwise be read as this server's greeting.
  received_.clear();
  std::string& failure = outcome->failure;
  // Returning without Disconnect is enough here, as Connect has closed its socket whenever it
  // fails.
  if (!Connect(mail, &failure)) return;
  Reply reply;
  const std::string name(helo_name);
  bool delivered = Exchange("", "the greeting", 2, &reply, &failure);
  if (delivered) {
    // A server that knows no extensions answers EHLO with an error and takes HELO.
    delivered = Exchange("EHLO " + name + "\r\n", "EHLO", 2, &reply, &failure);
    // Only a 5xx answer leads to HELO: a 502 is retried, while a 421 ends the conversation.
    if (!delivered && reply.code >= 500) {
      failure.clear();
      reply.lines.clear();
      delivered = Exchange("HELO " + name + "\r\n", "HELO", 2, &reply, &failure);
      reply.lines.clear();  // HELO offers neither TLS nor a login
    }
  }
  if (delivered) delivered = Secure(mail, helo_name, tls_wanted, &reply, &outcome->without_tls, fallback, &failure);
  if (delivered && !mail.login.empty()) {
    // Skips the greeting line, if there is one. After HELO the list is empty, and LogIn then
    // reports that no login is offered.
    const std::vector<std::string> lines(reply.lines.begin() + (reply.lines.empty() ? 0 : 1), reply.lines.end());
    delivered = LogIn(mail, AuthMechanisms(lines), &failure);
  }
  if (delivered) delivered = Exchange("MAIL FROM:<" + mail.sender + ">\r\n", "MAIL FROM", 2, &reply, &failure);
  std::size_t accepted = 0;
  // A refused recipient does not stop the loop: answers of 250, 550 and 250 leave `accepted` at 2
  // and one address in `refused`.
  for (std::size_t i = 0; delivered && i < mail.recipients.size(); ++i) {
    std::string refusal;
    if (Exchange("RCPT TO:<" + mail.recipients[i] + ">\r\n", "RCPT TO", 2, &reply, &refusal)) {
      ++accepted;
    } else if (reply.code >= 400) {
      outcome->refused.push_back(mail.recipients[i]);  // the server goes on with the others
    } else {
      failure = refusal;
      delivered = false;
    }
  }
  // A mail with no recipients ends here as well, before DATA is sent.
  if (delivered && accepted == 0) {
    failure = "the mail server refused every recipient";
    delivered = false;
  }
  if (delivered) delivered = Exchange("DATA\r\n", "DATA", 354, &reply, &failure);
  if (delivered) {
    // The lone dot ends the message only at the start of a line, so `message` must already end
    // with CRLF and have its own leading dots doubled; neither is done here.
    delivered = Send(message, "the message", &failure) &&
                Exchange(".\r\n", "the message", 2, &reply, &failure);
  }
  if (delivered) {
    // Set before QUIT, whose result is ignored: the server has accepted the mail by now, and a
    // failed goodbye must not report it as unsent.
    outcome->sent = true;
    std::string ignored;
    Exchange("QUIT\r\n", "QUIT", 2, &reply, &ignored);
  }
  Disconnect();
}

void SmtpSession::Disconnect() {
  // TLS is closed while the socket under it is still open, and outside the lock, so Abort can
  // still reach the socket meanwhile.
  if (tls_) tls_->Close();
  tls_.reset();
  const std::lock_guard<std::mutex> hold(socket_lock_);
  socket_.Close();
}

SmtpOutcome SmtpSession::Deliver(const EventMail& mail, std::string_view helo_name, std::string_view message) {
  SmtpOutcome outcome;
  bool fallback = false;
  Converse(mail, helo_name, message, true, &outcome, &fallback);
  // Secure sets `fallback` before MAIL FROM is reached, so the second conversation cannot deliver
  // a second copy.
  if (!fallback || aborted_) return outcome;
  // The settings let the mail go without TLS: a new connection that does not ask for it.
  const std::string why = outcome.failure;
  outcome = SmtpOutcome{};
  Converse(mail, helo_name, message, false, &outcome, &fallback);
  // Set after Converse, which clears this field when TLS is not wanted; the reason to report is
  // the first attempt's TLS failure.
  outcome.without_tls = why;
  if (!outcome.sent) outcome.failure = why + "; then without TLS: " + outcome.failure;
  return outcome;
}

}  // namespace storage_service::control
