#include "control_client/connection/lv_socket.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "control_client/connection/socket_profile.h"
#include "platform/os/clock.h"
#include "platform/wire/control/secure_frame.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace {

constexpr std::string_view kReplyEnd = "\r\n\r\n";

bool EndsWithReplyEnd(const std::uint8_t* bytes, std::size_t held) {
  return held >= kReplyEnd.size() &&
         std::memcmp(bytes + held - kReplyEnd.size(), kReplyEnd.data(), kReplyEnd.size()) == 0;
}

// Whether CR LF CR LF appears in the piece that just arrived, or across its start.
bool PieceHoldsReplyEnd(const std::uint8_t* bytes, std::size_t held, std::size_t piece) {
  const std::size_t from = held - piece >= 3 ? held - piece - 3 : 0;
  const std::string_view text(reinterpret_cast<const char*>(bytes) + from, held - from);
  return text.find(kReplyEnd) != std::string_view::npos;
}

// The most a reply longer than the reply buffer may still bring before the connection gives up
// keeping in step with it.
constexpr std::size_t kMostDroppedBytes = std::size_t{64} << 20;
constexpr std::size_t kDropPieceBytes = 65536;

}  // namespace

// The time-out of one receive operation: seconds of the current clock in the console, attempts
// in the automation library; checked before every attempt.
struct CLVSocket::Deadline {
  Deadline(const SocketProfile& profile, int timeout)
      : countsAttempts(profile.timeoutCountsAttempts),
        limit(timeout),
        start(os::MonotonicMilliseconds()) {}
  bool Expired() const {
    if (countsAttempts) return attempts >= limit;
    return static_cast<std::int64_t>((os::MonotonicMilliseconds() - start) / 1000) >= limit;
  }
  bool countsAttempts;
  int limit;
  std::uint64_t start;
  int attempts = 0;
};

CLVSocket::CLVSocket(Profile profile, ILogSink& log)
    : profile_(SocketProfile::For(profile)),
      log_(log),
      socket_(profile_, log),
      random_(NewCryptoProvider()) {}

CLVSocket::CLVSocket(Profile profile, ILogSink& log, const std::string& address,
                     std::uint16_t port, const std::string& key)
    : CLVSocket(profile, log) {
  address_ = address;
  port_ = port;
  key_ = key;
}

CLVSocket::~CLVSocket() {
  if (!closed_) Disconnect();
}

int CLVSocket::Connect(const std::string& host, std::uint16_t port, const std::string& key) {
  key_ = key;
  if (socket_.Connect(host, port) != 0) {
    closed_ = true;
    return -2;
  }
  closed_ = false;
  return 0;
}

void CLVSocket::Disconnect() {
  closed_ = true;
  socket_.Close();
}

void CLVSocket::SetTimeout(int timeout) {
  std::lock_guard<std::mutex> hold(mutex_);
  timeout_ = timeout;
}

int CLVSocket::GetTimeout() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return timeout_;
}

void CLVSocket::Abort() {
  std::lock_guard<std::mutex> hold(mutex_);
  aborted_ = true;
  abortFor_ = depth_ > 0 ? commands_ : commands_ + 1;
}

void CLVSocket::BeginCommand() {
  std::lock_guard<std::mutex> hold(mutex_);
  // A command within a command (the steps of a login) belongs to the outer one's abort.
  if (depth_++ > 0) return;
  ++commands_;
  if (abortFor_ != commands_) aborted_ = false;
}

void CLVSocket::EndCommand() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (depth_ > 0) --depth_;
}

void CLVSocket::ClearAbort() {
  std::lock_guard<std::mutex> hold(mutex_);
  aborted_ = false;
}

bool CLVSocket::IsAborted() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return aborted_;
}

void CLVSocket::SetSecureState(const SecureChannelState& state) {
  secure_ = state;
  if (secure_.secure && secure_.aes) {
    // A frame may be as long as the largest reply and its check block.
    frames_ = std::make_unique<SecureFrameReader>(
        *secure_.aes, SecureFrameSize(profile_.replyBufferBytes));
    secureText_.clear();
  }
}

int CLVSocket::SendChunk(const std::string& chunk) {
  if (!secure_.secure) return socket_.Send(chunk.data(), chunk.size()) < 0 ? -1 : 0;
  const std::vector<std::uint8_t> frame = SealSecureFrame(*secure_.aes, *random_, chunk);
  if (frame.empty()) return -1;
  return socket_.Send(frame.data(), frame.size()) < 0 ? -1 : 0;
}

int CLVSocket::Send(const std::string& text) {
  if (text.empty()) return lastSendResult_;
  std::size_t sent = 0;
  while (sent < text.size()) {
    // A chunk stops at a zero byte, as the text is handed over as a zero-terminated string.
    std::string chunk = text.substr(sent, kChunkBytes);
    chunk.resize(std::strlen(chunk.c_str()));
    if (SendChunk(chunk) < 0) {
      socket_.Recreate();
      break;
    }
    sent += std::min(text.size() - sent, kChunkBytes);
  }
  lastSendResult_ = sent == text.size() ? 0 : 1;
  return lastSendResult_;
}

void CLVSocket::LogSilentWait() {
  if (!lastReceiveSilent_) return;
  const int timeout = GetTimeout();
  if (profile_.timeoutCountsAttempts) {
    log_.Error("No reply from host " + key_ + " within " + std::to_string(timeout) +
               (timeout == 1 ? " receive attempt" : " receive attempts"));
  } else {
    log_.Error("No reply from the host " + key_ + " within " + std::to_string(timeout) + " s");
  }
}

bool CLVSocket::ContinueAfterEmptyAttempt(long got, int* last) const {
  if (got == LVSocketAPI::kPeerClosed) {
    *last = kPeerClosed;
    return false;
  }
  // A read of 0 bytes is how the automation library sees a close: it retries until its
  // attempts run out.
  *last = got == 0 ? kLastReadEmpty : kReceiveError;
  return !IsAborted();
}

int CLVSocket::PlainReceive(std::uint8_t* buffer, int capacity, int mode) {
  Deadline deadline(profile_, GetTimeout());
  std::size_t held = 0;
  int last = 0;
  const std::size_t room = static_cast<std::size_t>(capacity);
  const int shape = mode & ~kModeKeepPart;
  while (!deadline.Expired()) {
    const long got = socket_.Receive(buffer + held, room - held);
    ++deadline.attempts;
    if (got > 0) {
      held += static_cast<std::size_t>(got);
      const bool done = shape == kModeSingleRead || held >= room ||
                        (shape == kModeHeaderEnd &&
                         PieceHoldsReplyEnd(buffer, held, static_cast<std::size_t>(got))) ||
                        (shape == kModeWholeReply && EndsWithReplyEnd(buffer, held));
      if (done) return static_cast<int>(held);
      continue;
    }
    if (!ContinueAfterEmptyAttempt(got, &last)) break;
  }
  lastReceiveSilent_ = held == 0 && deadline.Expired() && !IsAborted();
  // A reply cut off by a time-out, an abort or a close is no reply: only the callers that take
  // a stream piece by piece use what arrived.
  return held > 0 && (mode & kModeKeepPart) != 0 ? static_cast<int>(held) : last;
}

int CLVSocket::SecureReceive(std::uint8_t* buffer, int capacity) {
  const std::size_t room = static_cast<std::size_t>(capacity) - 1;
  std::string text;
  bool complete = !secureText_.empty();
  if (complete) text = std::move(secureText_);
  if (!complete) {
    auto state = frames_->Next(&text);
    complete = state == SecureFrameReader::State::kComplete;
  }
  Deadline deadline(profile_, GetTimeout());
  int last = 0;
  std::uint8_t piece[65536];
  while (!complete && !deadline.Expired()) {
    const long got = socket_.Receive(piece, sizeof piece);
    ++deadline.attempts;
    if (got > 0) {
      const auto state = frames_->Add(piece, static_cast<std::size_t>(got), &text);
      if (state == SecureFrameReader::State::kCorrupt) return 0;
      complete = state == SecureFrameReader::State::kComplete;
      continue;
    }
    if (!ContinueAfterEmptyAttempt(got, &last)) break;
  }
  lastReceiveSilent_ = !complete && frames_->Pending() == 0 && deadline.Expired() && !IsAborted();
  if (!complete) return frames_->Pending() > 0 ? 0 : last;
  const std::size_t count = std::min(text.size(), room);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = 0;
  if (count < text.size()) secureText_ = text.substr(count);
  return static_cast<int>(count);
}

int CLVSocket::Receive(std::uint8_t* buffer, int& length, int mode) {
  lastReceiveSilent_ = false;
  if (buffer == nullptr || length <= 0 ||
      (mode & (kModeHeaderEnd | kModeSingleRead)) == (kModeHeaderEnd | kModeSingleRead)) {
    length = 0;
    return kBadArguments;
  }
  const int result = secure_.secure && frames_ ? SecureReceive(buffer, length)
                                               : PlainReceive(buffer, length, mode);
  length = result > 0 ? result : 0;
  return result;
}

bool CLVSocket::DropOwedReplies() {
  if (owedReplies_ > 0 && silent_ && !socket_.HasPendingInput() && (!frames_ || frames_->Pending() == 0)) {
    return false;
  }
  silent_ = false;
  while (owedReplies_ > 0) {
    std::string dropped;
    if (ReceiveText(dropped, kModeWholeReply) <= 0) return false;
    --owedReplies_;
  }
  return true;
}

int CLVSocket::ReceiveText(std::string& text, int mode) {
  if (replyBuffer_.empty()) replyBuffer_.resize(profile_.replyBufferBytes);
  lastReplyCut_ = false;
  // One byte stays free for the terminating zero.
  int length = static_cast<int>(replyBuffer_.size()) - 1;
  const int result = Receive(replyBuffer_.data(), length, mode);
  if (result <= 0) {
    LogSilentWait();
    return result;
  }
  const std::size_t held = static_cast<std::size_t>(result);
  if (mode != kModeWholeReply || result < length || EndsWithReplyEnd(replyBuffer_.data(), held)) {
    replyBuffer_[held] = 0;
    text.assign(reinterpret_cast<const char*>(replyBuffer_.data()));
    return result;
  }
  // A reply longer than the buffer is read on in pieces of it, up to the profile's longest.
  std::string reply(reinterpret_cast<const char*>(replyBuffer_.data()), held);
  const std::size_t longest = profile_.longestReplyBytes - 1;
  while (reply.size() < longest) {
    int room = static_cast<int>(std::min(replyBuffer_.size() - 1, longest - reply.size()));
    const int got = Receive(replyBuffer_.data(), room, kModeWholeReply);
    // Cut off by a time-out, an abort or a close, a part is no reply.
    if (got <= 0) {
      LogSilentWait();
      return got;
    }
    reply.append(reinterpret_cast<const char*>(replyBuffer_.data()), static_cast<std::size_t>(got));
    if (EndsWithReplyEnd(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size())) break;
  }
  if (!EndsWithReplyEnd(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size())) {
    DropRestOfReply(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    lastReplyCut_ = true;
  }
  text.assign(reply.c_str());
  return static_cast<int>(reply.size());
}

void CLVSocket::DropRestOfReply(const std::uint8_t* held, std::size_t count) {
  // The reply end may straddle what is held and what comes next.
  const std::size_t carried = kReplyEnd.size() - 1;
  const std::size_t kept = std::min(count, carried);
  std::string window(reinterpret_cast<const char*>(held) + count - kept, kept);
  std::vector<std::uint8_t> piece(kDropPieceBytes);
  for (std::size_t dropped = 0; dropped < kMostDroppedBytes;) {
    int length = static_cast<int>(piece.size());
    const int got = Receive(piece.data(), length, kModeWholeReply);
    if (got <= 0) return;
    dropped += static_cast<std::size_t>(got);
    window.append(reinterpret_cast<const char*>(piece.data()), static_cast<std::size_t>(got));
    if (window.find(kReplyEnd) != std::string::npos) return;
    if (window.size() > carried) window.erase(0, window.size() - carried);
  }
}
