#include "platform/wire/control/secure_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/wire/crypto/crypto_provider.h"

std::vector<std::uint8_t> SealSecureFrame(AesContext& aes, CryptoProvider& random,
                                          std::string_view text) {
  const std::size_t n = text.size();
  std::vector<std::uint8_t> frame(SecureFrameSize(n));
  const std::size_t m = frame.size() - kSecureBlockSize;
  std::uint8_t* plain = frame.data() + kSecureBlockSize;
  std::memcpy(plain, text.data(), n);
  if (!random.Fill(plain + n, m - n)) return {};
  plain[n] = 0;

  Md5 md5;
  Md5::Value digest;
  if (!md5.Update(plain, m) || !md5.Final(digest)) return {};
  std::memcpy(frame.data(), digest.data(), kSecureBlockSize);
  for (std::size_t block = kSecureBlockSize; block < frame.size(); block += kSecureBlockSize) {
    for (std::size_t i = 0; i < kSecureBlockSize; ++i) frame[block + i] ^= digest[i];
  }
  for (std::size_t block = 0; block < frame.size(); block += kSecureBlockSize) {
    if (!aes.EncryptBlock(frame.data() + block, frame.data() + block)) return {};
  }
  return frame;
}

SecureFrameReader::SecureFrameReader(AesContext& aes, std::size_t maxFrameBytes, StrayLines strays)
    : aes_(aes), maxFrameBytes_(std::max(maxFrameBytes, 2 * kSecureBlockSize)), strays_(strays) {}

void SecureFrameReader::Clear() {
  cipher_.clear();
  consumed_ = 0;
  RestartFrame();
  corrupt_ = false;
}

void SecureFrameReader::RestartFrame() {
  decryptedBlocks_ = 0;
  plain_.clear();
}

std::optional<std::size_t> SecureFrameReader::StrayLineEnd() const {
  const auto from = cipher_.begin() + static_cast<std::ptrdiff_t>(consumed_);
  const auto to = from + static_cast<std::ptrdiff_t>(std::min(Pending(), kMaxStrayLine));
  const auto end = std::find(from, to, std::uint8_t('\n'));
  if (end == to) return std::nullopt;
  return static_cast<std::size_t>(end - cipher_.begin());
}

bool SecureFrameReader::StrayLineBeforeFrame() const {
  const std::optional<std::size_t> end = StrayLineEnd();
  if (!end) return false;
  SecureFrameReader trial(aes_, maxFrameBytes_);
  std::string text;
  return trial.Add(cipher_.data() + *end + 1, cipher_.size() - *end - 1, &text) == State::kComplete;
}

bool SecureFrameReader::TakeStrayLine(std::string* line) {
  const std::optional<std::size_t> end = StrayLineEnd();
  if (!end) return false;
  line->assign(reinterpret_cast<const char*>(cipher_.data() + consumed_), *end - consumed_);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  consumed_ = *end + 1;
  RestartFrame();
  corrupt_ = false;
  return true;
}

SecureFrameReader::State SecureFrameReader::Add(const std::uint8_t* bytes, std::size_t count,
                                                std::string* text) {
  cipher_.insert(cipher_.end(), bytes, bytes + count);
  return Scan(text);
}

SecureFrameReader::State SecureFrameReader::Next(std::string* text) { return Scan(text); }

SecureFrameReader::State SecureFrameReader::Scan(std::string* text) {
  // A corrupt frame is lost with everything held, or kept for its owner to take a stray line
  // out of.
  const auto corrupt = [this] {
    if (strays_ == StrayLines::kLost) {
      Clear();
    } else {
      RestartFrame();
      corrupt_ = true;
    }
    return State::kCorrupt;
  };
  if (corrupt_) return State::kCorrupt;
  for (;;) {
    const std::size_t start = consumed_ + decryptedBlocks_ * kSecureBlockSize;
    if (cipher_.size() - start < kSecureBlockSize) break;
    if ((decryptedBlocks_ + 1) * kSecureBlockSize > maxFrameBytes_) return corrupt();
    std::uint8_t block[kSecureBlockSize];
    if (!aes_.DecryptBlock(cipher_.data() + start, block)) return corrupt();
    ++decryptedBlocks_;
    if (decryptedBlocks_ == 1) {
      std::memcpy(digest_, block, kSecureBlockSize);
      continue;
    }
    for (std::size_t i = 0; i < kSecureBlockSize; ++i) block[i] ^= digest_[i];
    plain_.append(reinterpret_cast<const char*>(block), kSecureBlockSize);
    if (std::memchr(block, 0, kSecureBlockSize) == nullptr) continue;

    // The block with the terminator ends the frame: the digest decides.
    Md5 md5;
    Md5::Value digest;
    const bool intact = md5.Update(plain_.data(), plain_.size()) && md5.Final(digest) &&
                        std::memcmp(digest.data(), digest_, kSecureBlockSize) == 0;
    if (!intact) return corrupt();
    text->assign(plain_.c_str());
    consumed_ += decryptedBlocks_ * kSecureBlockSize;
    decryptedBlocks_ = 0;
    plain_.clear();
    if (consumed_ == cipher_.size()) {
      cipher_.clear();
      consumed_ = 0;
    }
    return State::kComplete;
  }
  // Keep memory bounded by what belongs to the frame under way.
  if (consumed_ > 0) {
    cipher_.erase(cipher_.begin(), cipher_.begin() + static_cast<std::ptrdiff_t>(consumed_));
    consumed_ = 0;
  }
  return State::kIncomplete;
}
