#include "platform/storage_service/control/control_connection.h"

#include <new>
#include <utility>

#include "platform/os/log_unless_out_of_memory.h"
#include "platform/storage_service/control/command_line.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/storage_service/control/control_settings.h"
#include "platform/wire/control/secure_frame.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace storage_service::control {

ControlConnection::ControlConnection(os::Socket socket, const CommandTable& table,
                                     ControlAccounts& accounts, const ControlSettings& settings,
                                     GuessPacing& loginPacing, std::function<bool(std::string* why)> loggedIn)
    : socket_(std::move(socket)),
      table_(table),
      accounts_(accounts),
      settings_(settings),
      loginPacing_(loginPacing),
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
  // Memory that runs out in this connection's work ends this connection at most, never the
  // service: an exception that left the thread would end the process.
  try {
    Serve();
  } catch (const std::bad_alloc&) {
    os::LogUnlessOutOfMemory([this] { Log("out of memory; closing"); });
  }
  socket_.Shutdown();
  finished_.store(true);
}

ControlReply ControlConnection::Answer(ControlSession& session, const std::string& command) {
  if (command.starts_with(kStrayLine)) {
    // Its text is not logged: it may be a login with its password.
    Log("a line in plain text reached the secure channel; answered as unreadable");
    ControlReply refused = ControlReply::Failure(kStatusSyntaxError, "Syntax error");
    refused.description =
        "the line is not read: it came in plain text on the secure channel, where every command is a secure frame";
    return refused;
  }
  try {
    const CommandLine line = ParseCommandLine(command);
    ControlReply reply = table_.Dispatch(session, line);
    // The session commands are logged by name only: their lines carry secrets.
    const CommandTable::Entry* entry = table_.Find(line);
    if (entry != nullptr && entry->access == CommandTable::Access::kAnyone) {
      Log("\"" + entry->name + "\" answered " + std::to_string(reply.code) +
          (session.loggedIn ? " for '" + session.user + "'" : ""));
    }
    return reply;
  } catch (const std::bad_alloc&) {
    // The command's text is not logged: it may be a login with its password.
    Log("out of memory while answering a command; answered that it failed");
    ControlReply failed = ControlReply::Failure(kStatusFailed, "Failed");
    failed.description = "the service ran out of memory while carrying the command out; it may be carried out in part";
    return failed;
  }
}

void ControlConnection::Serve() {
  ControlSession session{accounts_, *random_, socket_.PeerAddress(), &loginPacing_};
  if (BoundByLoginDeadline() && SendText(settings_.greeting + "\r\n\r\n")) {
    while (auto command = ReadCommand()) {
      const ControlReply reply = Answer(session, *command);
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
        frames_ = std::make_unique<SecureFrameReader>(*aes_, kMaxCommandBytes, SecureFrameReader::StrayLines::kKept,
                                                      SecureFrameReader::FrameText::kUtf8);
        Log("secure channel started");
        // Anything the client sent after its login command belongs to the secure channel.
        const std::string early = std::exchange(received_, std::string());
        if (!TakeFrames(reinterpret_cast<const std::uint8_t*>(early.data()), early.size())) break;
      }
      if (session.closeAfterReply) break;
    }
  }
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
    // A plain line and nothing after it: its client waits for its answer, which it gets once the
    // connection has been quiet a moment. A frame begun and not finished: its client sent it in
    // one piece and waits too, for an answer that cannot come; after a longer quiet the session
    // ends, so the client learns it at once instead of waiting for good.
    using AfterStrayLine = SecureFrameReader::AfterStrayLine;
    const bool line_waits = frames_ && frames_->WhatFollowsStrayLine() == AfterStrayLine::kNothing;
    const bool frame_waits = frames_ && frames_->Pending() > 0 && !line_waits;
    if (line_waits) socket_.SetReceiveTimeout(kStrayLineQuietMs);
    if (frame_waits) socket_.SetReceiveTimeout(static_cast<std::uint32_t>(settings_.secureFrameQuiet.count()));
    const long got = socket_.Receive(buffer, loginDeadline_ ? kMaxPreLoginBytes : sizeof buffer);
    const bool timed_out = got < 0 && os::ThreadError() == os::kErrorConnectionTimedOut;
    if (line_waits || frame_waits) socket_.SetReceiveTimeout(0);
    if (got <= 0) {
      if (line_waits && timed_out) {
        std::string line;
        frames_->TakeStrayLine(&line);
        received_.append(kStrayLine).append("\n");
        continue;
      }
      if (frame_waits && timed_out) {
        Log("a secure frame stopped short: " + std::to_string(frames_->Pending()) + " bytes of it came and no more within " +
            std::to_string(settings_.secureFrameQuiet.count()) + " ms; closing");
        return std::nullopt;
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
  using AfterStrayLine = SecureFrameReader::AfterStrayLine;
  std::string text;
  auto state = frames_->Add(bytes, count, &text);
  AfterStrayLine after = AfterStrayLine::kNoLine;
  for (;;) {
    while (state == SecureFrameReader::State::kComplete) {
      received_ += text;
      state = frames_->Next(&text);
    }
    // A plain line sent on the channel shows itself by the frame that checks out after it: it
    // gets its answer in its place among the commands, and the channel reads on after it. A
    // frame that fails is never read on from: what follows its bytes is not looked at.
    after = frames_->Pending() <= kMaxStrayLineSearch ? frames_->WhatFollowsStrayLine() : AfterStrayLine::kNoLine;
    std::string line;
    if (after != AfterStrayLine::kFrame || !frames_->TakeStrayLine(&line)) break;
    received_.append(kStrayLine).append("\n");
    state = frames_->Next(&text);
  }
  // Bytes that fail as a frame from a plain line on wait for what follows the line: a frame
  // that checks out, or quiet, tells the line was one.
  const bool line_may_lead = after == AfterStrayLine::kNothing || after == AfterStrayLine::kFrameUnderWay;
  if (state == SecureFrameReader::State::kCorrupt && !line_may_lead) {
    Log("a secure frame failed its check (" + frames_->CorruptReason() + "); closing");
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
