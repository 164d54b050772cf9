#include "platform/wire/control/secure_frame.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wire/control/chap_digest.h"
#include "platform/wire/crypto/crypto_provider.h"

namespace {

// Filler bytes that the test can predict.
class PatternFiller : public CryptoProvider {
 public:
  bool Fill(void* buffer, std::size_t count) override {
    std::memset(buffer, 0xA5, count);
    return true;
  }
};

class SecureFrameTest : public ::testing::Test {
 protected:
  SecureFrameTest() {
    const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    aes_.SetKey(key, 128);
  }
  std::vector<std::uint8_t> Seal(std::string_view text) {
    return SealSecureFrame(aes_, filler_, text);
  }

  AesContext aes_;
  PatternFiller filler_;
};

TEST_F(SecureFrameTest, FrameSizesFollowThePadding) {
  struct Case {
    std::size_t text;
    std::size_t frame;
  };
  const Case cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 48}, {31, 48}, {32, 64}, {1000, 1024}};
  for (const Case& c : cases) {
    EXPECT_EQ(Seal(std::string(c.text, 'x')).size(), c.frame) << c.text;
    EXPECT_EQ(SecureFrameSize(c.text), c.frame) << c.text;
  }
}

TEST_F(SecureFrameTest, LayoutIsTheEncryptedDigestThenTheXoredPlaintext) {
  const std::string text = "200 OK\r\n\r\nmore than one block";
  std::vector<std::uint8_t> frame = Seal(text);
  for (std::size_t at = 0; at < frame.size(); at += 16) aes_.DecryptBlock(&frame[at], &frame[at]);
  for (std::size_t at = 16; at < frame.size(); at += 16) {
    for (int i = 0; i < 16; ++i) frame[at + i] ^= frame[i];
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&frame[16]), text.size()), text);
  EXPECT_EQ(frame[16 + text.size()], 0);
  EXPECT_EQ(frame.back(), 0xA5) << "random filler after the terminator";
  Md5 md5;
  Md5::Value digest;
  ASSERT_TRUE(md5.Update(&frame[16], frame.size() - 16) && md5.Final(digest));
  EXPECT_EQ(std::memcmp(digest.data(), frame.data(), 16), 0);
}

TEST_F(SecureFrameTest, ReassemblesFramesFromAnyPieces) {
  const std::string first(100000, 'a');
  const std::string second = "second reply\r\n\r\n";
  std::vector<std::uint8_t> stream = Seal(first);
  const std::vector<std::uint8_t> more = Seal(second);
  stream.insert(stream.end(), more.begin(), more.end());

  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1448}, stream.size()}) {
    SecureFrameReader reader(aes_, 1 << 20);
    std::vector<std::string> texts;
    std::string text;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const std::size_t count = std::min(piece, stream.size() - at);
      auto state = reader.Add(&stream[at], count, &text);
      while (state == SecureFrameReader::State::kComplete) {
        texts.push_back(text);
        state = reader.Next(&text);
      }
      ASSERT_NE(state, SecureFrameReader::State::kCorrupt) << "piece " << piece;
    }
    ASSERT_EQ(texts.size(), 2u) << "piece " << piece;
    EXPECT_EQ(texts[0], first);
    EXPECT_EQ(texts[1], second);
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

TEST_F(SecureFrameTest, TamperedShortAndOversizedFramesNeverYieldText) {
  const std::vector<std::uint8_t> frame = Seal("a reply that spans blocks\r\n\r\n");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    SecureFrameReader::State state;
  };
  std::vector<Case> cases;
  for (std::size_t at : {std::size_t{3}, std::size_t{20}, frame.size() - 1}) {
    std::vector<std::uint8_t> altered = frame;
    altered[at] ^= 0x01;
    // A garbled block may lose its zero: then the frame never completes, which is no text too.
    cases.push_back({"altered byte", altered, SecureFrameReader::State::kCorrupt});
  }
  cases.push_back({"16 bytes", std::vector<std::uint8_t>(frame.begin(), frame.begin() + 16),
                   SecureFrameReader::State::kIncomplete});
  cases.push_back({"40 bytes", std::vector<std::uint8_t>(frame.begin(), frame.begin() + 40),
                   SecureFrameReader::State::kIncomplete});
  for (const Case& c : cases) {
    SecureFrameReader reader(aes_, 1 << 20);
    std::string text = "untouched";
    const auto state = reader.Add(c.bytes.data(), c.bytes.size(), &text);
    EXPECT_NE(state, SecureFrameReader::State::kComplete) << c.what;
    if (c.state == SecureFrameReader::State::kIncomplete) {
      EXPECT_EQ(state, c.state) << c.what;
    }
    EXPECT_EQ(text, "untouched") << c.what;
  }

  SecureFrameReader small(aes_, 64);
  std::string text;
  const std::vector<std::uint8_t> big = Seal(std::string(200, 'b'));
  EXPECT_EQ(small.Add(big.data(), big.size(), &text), SecureFrameReader::State::kCorrupt);
  EXPECT_EQ(small.Pending(), 0u);
}

// A reader that keeps what fails: a plain line before a frame is found by the frame that checks
// out after it, taken out, and the frame read on; a corrupt frame's bytes stay for that until
// a line is taken; a reader that loses them drops everything.
TEST_F(SecureFrameTest, APlainLineBeforeAFrameIsTakenOutAndTheFrameReadOn) {
  const std::vector<std::uint8_t> frame = Seal("nop\r\n");
  const std::string plain = "login root pass word\r\n";
  std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
  bytes.insert(bytes.end(), frame.begin(), frame.end());

  SecureFrameReader reader(aes_, 1 << 20, SecureFrameReader::StrayLines::kKept);
  std::string text;
  const auto state = reader.Add(bytes.data(), bytes.size(), &text);
  ASSERT_NE(state, SecureFrameReader::State::kComplete);
  EXPECT_TRUE(reader.HoldsStrayLine());
  if (state == SecureFrameReader::State::kIncomplete) {
    EXPECT_TRUE(reader.StrayLineBeforeFrame());
  }
  std::string line;
  ASSERT_TRUE(reader.TakeStrayLine(&line));
  EXPECT_EQ(line, "login root pass word");
  ASSERT_EQ(reader.Next(&text), SecureFrameReader::State::kComplete);
  EXPECT_EQ(text, "nop\r\n");
  EXPECT_EQ(reader.Pending(), 0u);
  EXPECT_FALSE(reader.TakeStrayLine(&line)) << "nothing held";

  // A frame alone never passes for a line before a frame, whatever bytes its cipher holds.
  for (int seed = 0; seed < 64; ++seed) {
    const std::vector<std::uint8_t> one = Seal("serverinfo " + std::to_string(seed) + "\r\n");
    SecureFrameReader whole(aes_, 1 << 20, SecureFrameReader::StrayLines::kKept);
    ASSERT_EQ(whole.Add(one.data(), one.size() - 1, &text), SecureFrameReader::State::kIncomplete);
    EXPECT_FALSE(whole.StrayLineBeforeFrame()) << seed;
    ASSERT_EQ(whole.Add(one.data() + one.size() - 1, 1, &text), SecureFrameReader::State::kComplete);
  }

  // Altered bytes ending a line: the frame fails, its bytes stay; taking the line reads on.
  std::vector<std::uint8_t> garbled(32, '\n');
  garbled.insert(garbled.end(), frame.begin(), frame.end());
  SecureFrameReader kept(aes_, 1 << 20, SecureFrameReader::StrayLines::kKept);
  auto seen = kept.Add(garbled.data(), garbled.size(), &text);
  while (seen != SecureFrameReader::State::kComplete && kept.TakeStrayLine(&line)) seen = kept.Next(&text);
  EXPECT_EQ(seen, SecureFrameReader::State::kComplete);
  EXPECT_EQ(text, "nop\r\n");

  std::vector<std::uint8_t> corrupt = frame;
  corrupt[20] ^= 0x40;
  SecureFrameReader lost(aes_, 1 << 20);
  const auto lost_state = lost.Add(corrupt.data(), corrupt.size(), &text);
  EXPECT_NE(lost_state, SecureFrameReader::State::kComplete);
  if (lost_state == SecureFrameReader::State::kCorrupt) {
    EXPECT_EQ(lost.Pending(), 0u);
  }
}

// A reader of UTF-8 frames takes every text whose characters straddle its blocks at any place,
// and fails a frame whose blocks are noise (its digest block altered) at its first block,
// leaving the frame after it unread instead of reading on over it until a zero byte.
TEST_F(SecureFrameTest, AReaderOfUtf8FramesFailsNoiseAtOnceAndTakesEveryText) {
  using FrameText = SecureFrameReader::FrameText;
  for (std::size_t offset = 0; offset < kSecureBlockSize; ++offset) {
    std::string text(offset, 'x');
    while (text.size() < 80) text += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF";
    const std::vector<std::uint8_t> frame = Seal(text);
    SecureFrameReader reader(aes_, 1 << 20, SecureFrameReader::StrayLines::kLost, FrameText::kUtf8);
    std::string read;
    SecureFrameReader::State state = SecureFrameReader::State::kIncomplete;
    for (std::size_t at = 0; at < frame.size() && state == SecureFrameReader::State::kIncomplete; at += 5) {
      state = reader.Add(&frame[at], std::min<std::size_t>(5, frame.size() - at), &read);
    }
    ASSERT_EQ(state, SecureFrameReader::State::kComplete) << "offset " << offset << ": " << reader.CorruptReason();
    EXPECT_EQ(read, text) << offset;
  }

  const std::vector<std::uint8_t> good = Seal("the next command\r\n");
  const struct {
    const char* what;
    std::string text;
    std::size_t altered;
    const char* reason;
  } cases[] = {
      {"its digest block altered", "a command of a few blocks, all of them text\r\n", 5, "its text is no UTF-8 text"},
      {"a text that is no UTF-8", "caf\xE9 and more than a block of text\r\n", SIZE_MAX, "its text is no UTF-8 text"},
      {"an overlong form", "\xC0\xAF and more than a block of text\r\n", SIZE_MAX, "its text is no UTF-8 text"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> stream = Seal(c.text);
    if (c.altered != SIZE_MAX) stream[c.altered] ^= 0x08;
    stream.insert(stream.end(), good.begin(), good.end());
    SecureFrameReader reader(aes_, 1 << 20, SecureFrameReader::StrayLines::kLost, FrameText::kUtf8);
    std::string read = "untouched";
    // A block of noise passes as UTF-8 text without a zero about once in 8000: over the frame's
    // blocks and the next frame's it does not end up read.
    EXPECT_EQ(reader.Add(stream.data(), stream.size(), &read), SecureFrameReader::State::kCorrupt) << c.what;
    EXPECT_EQ(read, "untouched") << c.what;
    if (c.altered == SIZE_MAX) {
      EXPECT_EQ(reader.CorruptReason(), c.reason) << c.what;
    }
  }
  // A reader of any text takes the same text that is no UTF-8.
  SecureFrameReader any(aes_, 1 << 20);
  const std::vector<std::uint8_t> latin = Seal("caf\xE9 and more than a block of text\r\n");
  std::string read;
  EXPECT_EQ(any.Add(latin.data(), latin.size(), &read), SecureFrameReader::State::kComplete);
}

TEST(ChapDigest, ConcatenatesSecretAndChallengeInTheProtocolsOrder) {
  // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
  const Md5::Value abc = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                          0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  const std::uint8_t c[] = {'c'};
  const std::uint8_t ab[] = {'a', 'b'};
  Md5::Value value;
  ASSERT_TRUE(ChapResponse("ab", c, 1, &value));
  EXPECT_EQ(value, abc) << "response: secret first";
  ASSERT_TRUE(SessionKey(ab, 2, "c", &value));
  EXPECT_EQ(value, abc) << "session key: challenge first";
  ASSERT_TRUE(SessionKey(c, 1, "ab", &value));
  EXPECT_NE(value, abc);
}

}  // namespace
