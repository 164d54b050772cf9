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
        frames_ = std::make_unique<SecureFrameReader>(*aes_, kMaxCommandBytes);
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
    const long got = socket_.Receive(buffer, loginDeadline_ ? kMaxPreLoginBytes : sizeof buffer);
    if (got <= 0) {
      if (loginDeadline_ && os::ThreadError() == os::kErrorConnectionTimedOut) {
        BoundByLoginDeadline();  // logs that the time ran out
      }
      return std::nullopt;
    }
    if (!frames_) {
      received_.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
      continue;
    }
    std::string text;
    auto state = frames_->Add(buffer, static_cast<std::size_t>(got), &text);
    while (state == SecureFrameReader::State::kComplete) {
      received_ += text;
      state = frames_->Next(&text);
    }
    if (state == SecureFrameReader::State::kCorrupt) {
      Log("secure frame failed its check; closing");
      return std::nullopt;
    }
  }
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
