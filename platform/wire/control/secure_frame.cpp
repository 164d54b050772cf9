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

SecureFrameReader::SecureFrameReader(AesContext& aes, std::size_t maxFrameBytes)
    : aes_(aes), maxFrameBytes_(std::max(maxFrameBytes, 2 * kSecureBlockSize)) {}

void SecureFrameReader::Clear() {
  cipher_.clear();
  consumed_ = 0;
  decryptedBlocks_ = 0;
  plain_.clear();
}

SecureFrameReader::State SecureFrameReader::Add(const std::uint8_t* bytes, std::size_t count,
                                                std::string* text) {
  cipher_.insert(cipher_.end(), bytes, bytes + count);
  return Scan(text);
}

SecureFrameReader::State SecureFrameReader::Next(std::string* text) { return Scan(text); }

SecureFrameReader::State SecureFrameReader::Scan(std::string* text) {
  for (;;) {
    const std::size_t start = consumed_ + decryptedBlocks_ * kSecureBlockSize;
    if (cipher_.size() - start < kSecureBlockSize) break;
    if ((decryptedBlocks_ + 1) * kSecureBlockSize > maxFrameBytes_) {
      Clear();
      return State::kCorrupt;
    }
    std::uint8_t block[kSecureBlockSize];
    if (!aes_.DecryptBlock(cipher_.data() + start, block)) {
      Clear();
      return State::kCorrupt;
    }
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
    if (!intact) {
      Clear();
      return State::kCorrupt;
    }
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
