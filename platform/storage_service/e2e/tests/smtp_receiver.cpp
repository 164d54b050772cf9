/*
 * A single thread accepts a connection, plays the SMTP dialogue with it to its end and only then
 * accepts the next. A mail is gathered in a local object and published under the lock once its
 * text has been read, after which the condition variable wakes a waiting test. The behaviour is
 * copied when a conversation begins, so a change applies from the next one.
 */
#include "platform/storage_service/e2e/tests/smtp_receiver.h"

#include <chrono>

#include "platform/os/base64.h"

namespace storage_service::e2e {
namespace {

// How long a conversation waits for the service's next line before it gives up on it.
constexpr std::uint32_t kLineWaitMs = 20'000;

std::string Decoded(const std::string& text) {
  // Bad base64 becomes a visible marker instead of an error, so it shows up in the recorded login.
  const auto bytes = os::Base64Decode(text);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<not base64>";
}

bool Send(os::Socket& socket, const std::string& text) {
  return socket.SendAll(text.data(), text.size()) == static_cast<long>(text.size());
}

// The text between the first '<' and the last '>' of a command.
std::string Bracketed(const std::string& line) {
  // In "RCPT TO:<ops>" the brackets are at 8 and 12, so three characters from 9 are taken. The
  // empty sender "MAIL FROM:<>" gives an empty string, as does a line without brackets.
  const std::size_t open = line.find('<');
  const std::size_t close = line.rfind('>');
  return open != std::string::npos && close != std::string::npos && close > open
             ? line.substr(open + 1, close - open - 1)
             : std::string();
}

}  // namespace

SmtpReceiver::~SmtpReceiver() {
  // The shutdown must come before the join: it makes a blocked Accept fail, which is the way Run
  // ends. A conversation under way is waited for.
  listener_.Shutdown();
  thread_.Join(os::kInfinite);
}

bool SmtpReceiver::Start(std::string* error) {
  if (listener_.Create(os::SocketKind::kStream) != os::kErrorSuccess ||
      listener_.Listen(*os::ParseIpv4("127.0.0.1"), 0, 8) != os::kErrorSuccess) {
    *error = "the test's mail server cannot listen: " + os::ErrorText(os::ThreadError());
    return false;
  }
  // Port 0 above lets the system choose, so the number is known only after Listen. It is stored
  // before the thread starts and not changed by it, so port() needs no lock.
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

std::vector<SmtpReceiver::Mail> SmtpReceiver::Mails() {
  const std::lock_guard<std::mutex> hold(lock_);
  return mails_;
}

// The count is a total since the start, not of new mails: with two already in, waiting for one
// more means asking for 3. Returns at once if the total is already reached, and false if time runs
// out first.
bool SmtpReceiver::WaitForMails(std::size_t count, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return mails_.size() >= count; });
}

// Conversations are counted as they begin, so this also sees the refused and silent ones, which
// never yield a mail.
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
    // Without a limit, a client that stops sending would hold the only thread, and later
    // connections would not be served.
    socket.SetReceiveTimeout(kLineWaitMs);
    Converse(socket);
    // Bytes left over from one client would otherwise be read as the next client's first command.
    pending_.clear();
    // Every other way out of Converse closes the socket, so one still valid here belongs to a
    // silent conversation.
    if (socket.IsValid()) {
      const std::lock_guard<std::mutex> hold(lock_);
      held_.push_back(std::move(socket));  // a silent one stays open
    }
  }
}

bool SmtpReceiver::ReadLine(os::Socket& socket, std::string* line) {
  for (;;) {
    // Buffered text is searched before receiving, since one receive may bring several lines or
    // part of one. With "QUIT\r\nX" the end is at 4, six characters are erased and "X" waits for
    // the next call.
    const std::size_t end = pending_.find("\r\n");
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      return true;
    }
    char buffer[4096];
    const long got = socket.Receive(buffer, sizeof buffer);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

void SmtpReceiver::Converse(os::Socket& socket) {
  Behaviour behaviour;
  std::vector<std::string> mechanisms;
  {
    // Held just for the copy, so the test can call Play or read mails while the conversation runs.
    const std::lock_guard<std::mutex> hold(lock_);
    ++conversations_;
    behaviour = behaviour_;
    mechanisms = mechanisms_;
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
  std::string line;
  while (ReadLine(socket, &line)) {
    const std::string verb = line.substr(0, line.find(' '));
    if (verb == "EHLO") {
      mail.helo = line.substr(5);
      // In a multi-line SMTP reply a hyphen after the code says more lines follow, and a space
      // marks the last. The AUTH line therefore goes before the closing "250 8BITMIME".
      std::string reply = "250-test.local\r\n";
      if (!mechanisms.empty()) {
        reply += "250-AUTH";
        for (const std::string& m : mechanisms) reply += " " + m;
        reply += "\r\n";
      }
      Send(socket, reply + "250 8BITMIME\r\n");
    } else if (verb == "HELO") {
      mail.helo = line.substr(5);
      Send(socket, "250 test.local\r\n");
    } else if (line.rfind("AUTH PLAIN ", 0) == 0) {
      std::string credentials = Decoded(line.substr(11));
      // PLAIN credentials separate their parts with NUL bytes and start with one when no
      // authorization identity is given. That first NUL becomes the space after "PLAIN" in the
      // recorded login.
      for (char& c : credentials) c = c == '\0' ? ' ' : c;
      mail.login = "PLAIN" + credentials;
      Send(socket, "235 2.7.0 accepted\r\n");
    } else if (line == "AUTH LOGIN") {
      std::string name, password;
      // The chain stops at the first failed send or read, so a client that leaves halfway records
      // no login.
      if (!Send(socket, "334 VXNlcm5hbWU6\r\n") || !ReadLine(socket, &name) ||
          !Send(socket, "334 UGFzc3dvcmQ6\r\n") || !ReadLine(socket, &password)) {
        return finish();
      }
      mail.login = "LOGIN " + Decoded(name) + " " + Decoded(password);
      Send(socket, "235 2.7.0 accepted\r\n");
    } else if (line.rfind("MAIL FROM:", 0) == 0) {
      mail.from = Bracketed(line);
      Send(socket, "250 2.1.0 ok\r\n");
    } else if (line.rfind("RCPT TO:", 0) == 0) {
      mail.recipients.push_back(Bracketed(line));
      Send(socket, "250 2.1.5 ok\r\n");
    } else if (line == "DATA") {
      Send(socket, "354 go on\r\n");
      if (behaviour == Behaviour::kCloseInData) {
        char buffer[64];
        socket.Receive(buffer, sizeof buffer);  // the first bytes of the message, then away
        return finish();
      }
      std::string text;
      while (ReadLine(socket, &line) && line != ".") {
        // A sender doubles a leading dot, so "..x" is stored as ".x". The end mark is compared
        // before this is undone, so a line ".." is kept as text "." and does not end the message.
        text += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
      }
      mail.message = text;
      {
        // Published before the 250 reply, so once the client learns its mail was accepted, Mails()
        // already holds it.
        const std::lock_guard<std::mutex> hold(lock_);
        mails_.push_back(mail);
      }
      changed_.notify_all();
      Send(socket, "250 2.0.0 queued\r\n");
      // Starts afresh, or a second mail on this connection would also carry the first one's
      // recipients.
      mail = Mail{};
    } else if (verb == "QUIT") {
      Send(socket, "221 bye\r\n");
      return finish();
    } else {
      Send(socket, "500 unknown\r\n");
    }
  }
  // Reached when the client closed, failed or timed out without QUIT; closing here keeps Run from
  // holding the socket as a silent one.
  finish();
}

}  // namespace storage_service::e2e
