/*
 * Seals texts into encrypted frames and recovers them from a byte stream. The reader appends
 * received bytes to cipher_, and Scan decrypts them block by block into plain_ until a zero byte
 * ends the frame and the digest decides. consumed_ marks where the current frame starts and
 * decryptedBlocks_ how far into it the reader has come, so a call resumes where the last one
 * stopped. After a complete frame the caller uses Next to get at others already held.
 */
#include "platform/wire/control/secure_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/os/text.h"
#include "platform/wire/crypto/crypto_provider.h"

std::vector<std::uint8_t> SealSecureFrame(AesContext& aes, CryptoProvider& random,
                                          std::string_view text) {
  const std::size_t n = text.size();
  std::vector<std::uint8_t> frame(SecureFrameSize(n));
  // A text of 5 bytes gives m = 16 and a frame of 32 bytes; one of 16 bytes gives m = 32 and a
  // frame of 48, since the zero byte always needs room.
  const std::size_t m = frame.size() - kSecureBlockSize;
  std::uint8_t* plain = frame.data() + kSecureBlockSize;
  std::memcpy(plain, text.data(), n);
  // The filler also covers the terminator's place, which is then set to zero. It must be in place
  // before hashing, because the digest covers it.
  if (!random.Fill(plain + n, m - n)) return {};
  plain[n] = 0;

  Md5 md5;
  Md5::Value digest;
  if (!md5.Update(plain, m) || !md5.Final(digest)) return {};
  std::memcpy(frame.data(), digest.data(), kSecureBlockSize);
  // Starts behind the digest block, which is encrypted without the XOR. The digest was taken
  // before this loop changes the plaintext in place.
  for (std::size_t block = kSecureBlockSize; block < frame.size(); block += kSecureBlockSize) {
    for (std::size_t i = 0; i < kSecureBlockSize; ++i) frame[block + i] ^= digest[i];
  }
  for (std::size_t block = 0; block < frame.size(); block += kSecureBlockSize) {
    if (!aes.EncryptBlock(frame.data() + block, frame.data() + block)) return {};
  }
  return frame;
}

namespace {

// Whether `line` (without its line end) reads as a line of text someone typed: UTF-8 without
// control characters but TABs.
bool IsTextLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return os::IsWellFormedUtf8(line) && std::none_of(line.begin(), line.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return (byte < 0x20 && byte != '\t') || byte == 0x7f;
         });
}

}  // namespace

// The limit is raised to at least two blocks, the size of the smallest frame.
SecureFrameReader::SecureFrameReader(AesContext& aes, std::size_t maxFrameBytes, StrayLines strays,
                                     FrameText text)
    : aes_(aes), maxFrameBytes_(std::max(maxFrameBytes, 2 * kSecureBlockSize)), strays_(strays), text_(text) {}

void SecureFrameReader::Clear() {
  cipher_.clear();
  consumed_ = 0;
  RestartFrame();
  corrupt_ = false;
}

void SecureFrameReader::RestartFrame() {
  decryptedBlocks_ = 0;
  plain_.clear();
  utf8Checked_ = 0;
}

std::optional<std::size_t> SecureFrameReader::StrayLineEnd() const {
  const auto from = cipher_.begin() + static_cast<std::ptrdiff_t>(consumed_);
  const auto to = from + static_cast<std::ptrdiff_t>(std::min(Pending(), kMaxStrayLine));
  const auto end = std::find(from, to, std::uint8_t('\n'));
  if (end == to) return std::nullopt;
  // Reached only when a line end was found, so `from` points at a held byte. The result below is
  // an index into cipher_, not a length.
  const std::string_view line(reinterpret_cast<const char*>(&*from), static_cast<std::size_t>(end - from));
  if (!IsTextLine(line)) return std::nullopt;
  return static_cast<std::size_t>(end - cipher_.begin());
}

SecureFrameReader::AfterStrayLine SecureFrameReader::WhatFollowsStrayLine() const {
  const std::optional<std::size_t> end = StrayLineEnd();
  if (!end) return AfterStrayLine::kNoLine;
  if (*end + 1 == cipher_.size()) return AfterStrayLine::kNothing;
  // A second reader tries the bytes after the line on its own copy, so this one's position and
  // state stay as they are.
  SecureFrameReader trial(aes_, maxFrameBytes_, StrayLines::kLost, text_);
  std::string text;
  switch (trial.Add(cipher_.data() + *end + 1, cipher_.size() - *end - 1, &text)) {
    case State::kComplete:
      return AfterStrayLine::kFrame;
    case State::kIncomplete:
      return AfterStrayLine::kFrameUnderWay;
    case State::kCorrupt:
      break;
  }
  return AfterStrayLine::kNoFrame;
}

bool SecureFrameReader::TakeStrayLine(std::string* line) {
  const std::optional<std::size_t> end = StrayLineEnd();
  if (!end) return false;
  line->assign(reinterpret_cast<const char*>(cipher_.data() + consumed_), *end - consumed_);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  // Moves past the line end. Blocks decrypted so far were counted from the line's start and are
  // out of step with the frame after it, so they are dropped.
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

SecureFrameReader::State SecureFrameReader::Corrupt(const char* reason) {
  // Clear leaves the reason alone, so CorruptReason still answers after the bytes are gone.
  corruptReason_ = reason;
  // A corrupt frame is lost with everything held, or kept for its owner to take a stray line
  // out of.
  if (strays_ == StrayLines::kLost) {
    Clear();
  } else {
    RestartFrame();
    corrupt_ = true;
  }
  return State::kCorrupt;
}

bool SecureFrameReader::ContinuesUtf8() {
  // The text so far up to its last whole character: one cut by the block's end goes on in the
  // next block.
  std::size_t end = plain_.size();
  std::size_t continuations = 0;
  // Steps back over at most three continuation bytes to find the last character's lead byte. If a
  // block ends in E2 82, there is one continuation and the lead asks for 3 bytes, more than the 2
  // present, so both wait for the next block.
  while (continuations < 3 && continuations < end &&
         (static_cast<unsigned char>(plain_[end - 1 - continuations]) & 0xC0) == 0x80) {
    ++continuations;
  }
  if (continuations < end) {
    const auto lead = static_cast<unsigned char>(plain_[end - 1 - continuations]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > continuations + 1) end -= continuations + 1;
  }
  if (!os::IsWellFormedUtf8(std::string_view(plain_).substr(utf8Checked_, end - utf8Checked_))) return false;
  utf8Checked_ = end;
  return true;
}

SecureFrameReader::State SecureFrameReader::Scan(std::string* text) {
  if (corrupt_) return State::kCorrupt;
  for (;;) {
    const std::size_t start = consumed_ + decryptedBlocks_ * kSecureBlockSize;
    if (cipher_.size() - start < kSecureBlockSize) break;
    // Tested before decrypting, so a frame without a terminator cannot grow plain_ past the limit.
    if ((decryptedBlocks_ + 1) * kSecureBlockSize > maxFrameBytes_) return Corrupt("it grows past the longest frame");
    std::uint8_t block[kSecureBlockSize];
    if (!aes_.DecryptBlock(cipher_.data() + start, block)) return Corrupt("it cannot be decrypted");
    ++decryptedBlocks_;
    if (decryptedBlocks_ == 1) {
      std::memcpy(digest_, block, kSecureBlockSize);
      continue;
    }
    for (std::size_t i = 0; i < kSecureBlockSize; ++i) block[i] ^= digest_[i];
    plain_.append(reinterpret_cast<const char*>(block), kSecureBlockSize);
    // No zero byte means that more blocks follow. The block with the zero skips the UTF-8 check,
    // as its random filler need not be UTF-8.
    if (std::memchr(block, 0, kSecureBlockSize) == nullptr) {
      if (text_ == FrameText::kUtf8 && !ContinuesUtf8()) return Corrupt("its text is no UTF-8 text");
      continue;
    }

    // The block with the terminator ends the frame: the digest decides.
    Md5 md5;
    Md5::Value digest;
    const bool intact = md5.Update(plain_.data(), plain_.size()) && md5.Final(digest) &&
                        std::memcmp(digest.data(), digest_, kSecureBlockSize) == 0;
    if (!intact) return Corrupt("its digest does not match");
    // Copying as a C string stops at the first zero byte and so leaves out the filler.
    text->assign(plain_.c_str());
    consumed_ += decryptedBlocks_ * kSecureBlockSize;
    RestartFrame();
    if (consumed_ == cipher_.size()) {
      cipher_.clear();
      consumed_ = 0;
    }
    return State::kComplete;
  }
  // Keep memory bounded by what belongs to the frame under way.
  if (consumed_ > 0) {
    // decryptedBlocks_ counts from consumed_, so dropping the used bytes and setting consumed_ to
    // 0 keeps the next block's position right.
    cipher_.erase(cipher_.begin(), cipher_.begin() + static_cast<std::ptrdiff_t>(consumed_));
    consumed_ = 0;
  }
  return State::kIncomplete;
}
