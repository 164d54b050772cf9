#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wire/crypto/md5.h"

class CryptoProvider;

// The secure channel's frame, the same in both directions:
//
//   offset 0, 16 bytes   D = MD5 of the padded plaintext, AES-encrypted
//   offset 16, m bytes   the padded plaintext, each 16-byte block XORed with D, then
//                        AES-encrypted on its own (ECB)
//
// The padded plaintext is the text (n bytes, no zero byte in it), one zero byte and random
// filler up to m = (n div 16 + 1) x 16, so 1 to 16 bytes of padding. There is no length field:
// the frame ends with the first plaintext block that holds a zero byte.
inline constexpr std::size_t kSecureBlockSize = 16;

// The frame of `text` under `aes` (keyed with the session key), with filler from `random`.
// Empty when the random source or the cipher failed.
std::vector<std::uint8_t> SealSecureFrame(AesContext& aes, CryptoProvider& random,
                                          std::string_view text);

// The size of the frame SealSecureFrame makes for a text of `textSize` bytes.
constexpr std::size_t SecureFrameSize(std::size_t textSize) {
  return kSecureBlockSize + (textSize / kSecureBlockSize + 1) * kSecureBlockSize;
}

// Reassembles frames from the bytes of a stream, whatever pieces they arrive in: each block is
// decrypted once as it arrives, and the digest is checked when a block holds the terminating
// zero. Bytes after a complete frame stay for the next one.
//
// A reader made with StrayLines::kKept keeps the bytes of a frame that fails its check, so that
// its owner may take out of them a line of plain text that a client sent on the channel by
// mistake (TakeStrayLine) and read on after it; a frame's digest does not match by chance, so
// a frame that checks out after such a line tells that the line was one (WhatFollowsStrayLine).
// A stray line is text: UTF-8 without control characters but a TAB (and a CR before its LF),
// so that the cipher of a frame, whose bytes are noise, is not taken for one.
//
// A reader made with FrameText::kUtf8 reads frames whose text is UTF-8 (the commands of the
// control protocol): a block before a frame's last that breaks it is noise, the sign of a
// frame altered on the way (its digest block, most often, which turns every block into noise)
// or of one read out of step, and the frame fails at once. Without it such a frame would go on
// over the frames that follow until a block that happens to hold a zero byte, and a client
// that sent one frame and waits for its answer would wait for good.
//
// The reader keeps a reference to `aes`, which must outlive it. One thread at a time.
class SecureFrameReader {
 public:
  enum class StrayLines {
    kLost,  // a frame that fails its check is dropped with everything held
    kKept,  // its bytes stay until TakeStrayLine or Clear
  };
  enum class FrameText {
    kAny,   // any bytes but a zero
    kUtf8,  // UTF-8; a block before the last that is not fails the frame
  };
  // The longest line of plain text TakeStrayLine takes out of the bytes held.
  static constexpr std::size_t kMaxStrayLine = 4096;
  enum class State {
    kIncomplete,  // no whole frame yet
    kComplete,    // a frame checked out; its text was handed over
    kCorrupt,     // a frame failed (CorruptReason says how); the stream is lost
                  // (with StrayLines::kKept: until a stray line is taken out)
  };
  // What the bytes held after a stray line are.
  enum class AfterStrayLine {
    kNoLine,         // no stray line is held
    kNothing,        // the line ends the bytes held
    kFrameUnderWay,  // bytes of no whole frame yet, and none that failed
    kFrame,          // a whole frame that checks out
    kNoFrame,        // bytes that fail as a frame
  };

  // `maxFrameBytes`: the largest frame accepted; a longer one counts as corrupt.
  SecureFrameReader(AesContext& aes, std::size_t maxFrameBytes,
                    StrayLines strays = StrayLines::kLost, FrameText text = FrameText::kAny);
  SecureFrameReader(const SecureFrameReader&) = delete;
  SecureFrameReader& operator=(const SecureFrameReader&) = delete;

  // Adds received bytes and reports whether a frame is complete; on kComplete `text` gets its
  // plaintext text (up to the terminating zero). After kCorrupt everything held is dropped.
  State Add(const std::uint8_t* bytes, std::size_t count, std::string* text);
  // Looks for a further frame among the bytes already held.
  State Next(std::string* text);

  // Bytes held that belong to no complete frame yet.
  std::size_t Pending() const { return cipher_.size() - consumed_; }
  // How the last frame that failed failed ("its digest does not match", ...); "" before one.
  const std::string& CorruptReason() const { return corruptReason_; }
  // Drops everything held.
  void Clear();

  // Whether the bytes held begin with a stray line: text up to a line end within their first
  // kMaxStrayLine bytes.
  bool HoldsStrayLine() const { return StrayLineEnd().has_value(); }
  // What follows the stray line the bytes held begin with (looked at without a change).
  AfterStrayLine WhatFollowsStrayLine() const;
  // Whether a whole frame that checks out follows a stray line.
  bool StrayLineBeforeFrame() const { return WhatFollowsStrayLine() == AfterStrayLine::kFrame; }
  // Takes the stray line the bytes held begin with, without its line end, and reads on after
  // it, a corrupt stream as well: Next then scans what follows. False, with nothing changed,
  // when no stray line is held.
  bool TakeStrayLine(std::string* line);

 private:
  State Scan(std::string* text);
  // Marks the frame under way failed, for `reason`.
  State Corrupt(const char* reason);
  // Whether the frame's text so far, its last block without a zero, is UTF-8; a character
  // may go on into the next block.
  bool ContinuesUtf8();
  // Where the line end of the stray line the bytes held begin with lies, if they do.
  std::optional<std::size_t> StrayLineEnd() const;
  // Forgets the frame under way, keeping the bytes held.
  void RestartFrame();

  AesContext& aes_;
  std::size_t maxFrameBytes_;
  StrayLines strays_;
  FrameText text_;
  std::string corruptReason_;
  bool corrupt_ = false;  // a frame failed its check and its bytes are kept
  // How much of the frame's text so far is whole UTF-8 characters, checked.
  std::size_t utf8Checked_ = 0;
  std::vector<std::uint8_t> cipher_;  // received bytes; those before consumed_ are used up
  std::size_t consumed_ = 0;          // start of the current frame in cipher_
  std::size_t decryptedBlocks_ = 0;   // blocks of the current frame decrypted so far
  std::uint8_t digest_[kSecureBlockSize] = {};
  std::string plain_;                 // the current frame's plaintext blocks so far
};
