#include "platform/storage_service/control/control_connection.h"

#include <utility>

#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/storage_service/control/control_settings.h"
#include "platform/wire/control/secure_frame.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace storage_service::control {

ControlConnection::ControlConnection(os::Socket socket, const CommandTable& table,
                                     ControlAccounts& accounts, const ControlSettings& settings,
                                     std::function<bool(std::string* why)> loggedIn)
    : socket_(std::move(socket)),
      table_(table),
      accounts_(accounts),
      settings_(settings),
      random_(NewCryptoProvider()),
      peer_(os::FormatIpv4(socket_.PeerAddress())),
      loginDeadline_(std::chrono::steady_clock::now() + settings.loginTimeLimit),
      loggedIn_(std::move(loggedIn)) {}

ControlConnection::~ControlConnection() = default;

void ControlConnection::Log(const std::string& line) const {
  if (settings_.log) settings_.log("control connection from " + peer_ + ": " + line);
}

void ControlConnection::Shutdown() { socket_.Shutdown(); }

void ControlConnection::Run() {
  ControlSession session{accounts_, *random_, socket_.PeerAddress()};
  if (BoundByLoginDeadline() && SendText(settings_.greeting + "\r\n\r\n")) {
    while (auto command = ReadCommand()) {
      if (command->starts_with(kStrayLine)) {
        // Its text is not logged: it may be a login with its password.
        Log("a line in plain text reached the secure channel; answered as unreadable");
        ControlReply refused = ControlReply::Failure(kStatusSyntaxError, "Syntax error");
        refused.description =
            "the line is not read: it came in plain text on the secure channel, where every command is a secure frame";
        if (!SendReply(refused)) break;
        continue;
      }
      const CommandLine line = ParseCommandLine(*command);
      const ControlReply reply = table_.Dispatch(session, line);
      // The session commands are logged by name only: their lines carry secrets.
      const CommandTable::Entry* entry = table_.Find(line);
      if (entry != nullptr && entry->access == CommandTable::Access::kAnyone) {
        Log("\"" + entry->name + "\" answered " + std::to_string(reply.code) +
            (session.loggedIn ? " for '" + session.user + "'" : ""));
      }
      if (session.closeWithoutReply || !SendReply(reply)) break;
      if (session.loggedIn && loginDeadline_) {
        std::string why;
        if (loggedIn_ && !loggedIn_(&why)) {
          Log("login of '" + session.user + "' not kept: " + why + "; closing");
          break;
        }
        loginDeadline_.reset();
        socket_.SetReceiveTimeout(0);
        socket_.SetSendTimeout(0);
      }
      if (session.startSecureChannel) {
        aes_ = std::make_unique<AesContext>();
        aes_->SetKey(session.startSecureChannel->data(), 128);
        session.startSecureChannel.reset();
        frames_ = std::make_unique<SecureFrameReader>(*aes_, kMaxCommandBytes,
                                                      SecureFrameReader::StrayLines::kKept);
        // Anything the client sent after its login command belongs to the secure channel.
        std::string early = std::exchange(received_, std::string());
        std::string text;
        auto state = frames_->Add(reinterpret_cast<const std::uint8_t*>(early.data()),
                                  early.size(), &text);
        while (state == SecureFrameReader::State::kComplete) {
          received_ += text;
          state = frames_->Next(&text);
        }
        Log("secure channel started");
      }
      if (session.closeAfterReply) break;
    }
  }
  socket_.Shutdown();
  finished_.store(true);
}

std::optional<std::string> ControlConnection::TakeLine() {
  const std::size_t end = received_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = received_.substr(0, end);
  received_.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool ControlConnection::BoundByLoginDeadline() {
  using namespace std::chrono;
  // Rounded up, so that a receive that runs out of time ends at or after the deadline.
  const auto left = ceil<milliseconds>(*loginDeadline_ - steady_clock::now());
  if (left.count() <= 0) {
    Log("no login within " + std::to_string(settings_.loginTimeLimit.count()) +
        " ms of connecting; closing");
    return false;
  }
  // Sends are bounded too: a client that never reads its replies must not hold the thread.
  socket_.SetReceiveTimeout(static_cast<std::uint32_t>(left.count()));
  socket_.SetSendTimeout(static_cast<std::uint32_t>(left.count()));
  return true;
}

std::optional<std::string> ControlConnection::ReadCommand() {
  std::uint8_t buffer[65536];
  for (;;) {
    if (auto line = TakeLine()) return line;
    const std::size_t limit = loginDeadline_ ? kMaxPreLoginBytes : kMaxCommandBytes;
    if (received_.size() > limit) {
      Log("command longer than " + std::to_string(limit) + " bytes" +
          (loginDeadline_ ? " before a login" : "") + "; closing");
      return std::nullopt;
    }
    if (loginDeadline_ && !BoundByLoginDeadline()) return std::nullopt;
    // Bytes of no whole frame that hold a line end and then nothing more: a plain line, whose
    // client waits for its answer. It gets it once the connection has been quiet a moment.
    const bool line_waits = frames_ && frames_->HoldsLineEnd();
    if (line_waits) socket_.SetReceiveTimeout(kStrayLineQuietMs);
    const long got = socket_.Receive(buffer, loginDeadline_ ? kMaxPreLoginBytes : sizeof buffer);
    const bool timed_out = got < 0 && os::ThreadError() == os::kErrorConnectionTimedOut;
    if (line_waits) socket_.SetReceiveTimeout(0);
    if (got <= 0) {
      if (line_waits && timed_out) {
        std::string line;
        frames_->TakeStrayLine(&line);
        received_.append(kStrayLine).append("\n");
        continue;
      }
      if (loginDeadline_ && timed_out) BoundByLoginDeadline();  // logs that the time ran out
      return std::nullopt;
    }
    if (!frames_) {
      received_.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
      continue;
    }
    if (!TakeFrames(buffer, static_cast<std::size_t>(got))) return std::nullopt;
  }
}

bool ControlConnection::TakeFrames(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  auto state = frames_->Add(bytes, count, &text);
  for (;;) {
    while (state == SecureFrameReader::State::kComplete) {
      received_ += text;
      state = frames_->Next(&text);
    }
    // A plain line sent on the channel: a frame that checks out after it shows it was one, and
    // so does a frame that fails its check from the line on. It gets its answer in its place
    // among the commands, and the channel reads on after it.
    const bool stray =
        state == SecureFrameReader::State::kCorrupt ||
        (frames_->Pending() <= kMaxStrayLineSearch && frames_->StrayLineBeforeFrame());
    std::string line;
    if (!stray || !frames_->TakeStrayLine(&line)) break;
    received_.append(kStrayLine).append("\n");
    state = frames_->Next(&text);
  }
  if (state == SecureFrameReader::State::kCorrupt) {
    Log("secure frame failed its check; closing");
    return false;
  }
  return true;
}

bool ControlConnection::SendText(const std::string& text) {
  if (!aes_) return socket_.SendAll(text.data(), text.size()) >= 0;
  const std::vector<std::uint8_t> frame = SealSecureFrame(*aes_, *random_, text);
  return !frame.empty() && socket_.SendAll(frame.data(), frame.size()) >= 0;
}

bool ControlConnection::SendReply(const ControlReply& reply) {
  const std::string header = reply.RenderHeader();
  if (!aes_) return SendText(header + reply.payload);
  if (!SendText(header)) return false;
  for (std::size_t at = 0; at < reply.payload.size(); at += kPayloadFrameBytes) {
    if (!SendText(reply.payload.substr(at, kPayloadFrameBytes))) return false;
  }
  return true;
}

}  // namespace storage_service::control
