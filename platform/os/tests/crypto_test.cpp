/*
 * Holds the digest, AES, RC4 and random-byte wrappers to known answers and to the calls they must
 * refuse. Known inputs run through a wrapper and the resulting bytes are compared as lowercase
 * hex, so a mismatch prints readably. The hex helpers turn vector text into bytes and results back
 * into text. Each test builds its own objects; the one thing that outlives a call is the thread's
 * error code, which the key-length test resets before reading it.
 */
#include "platform/os/crypto.h"
#include "platform/os/error.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Reads two digits per byte, so "0a1f" gives 0x0a, 0x1f. A last digit without a partner is
// dropped, and std::stoul throws when a pair does not start with a number.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  // Written as i + 1 < size because size - 1 would wrap round for an empty string.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0x0a becomes "0a", keeping the leading zero that the expected strings
    // contain.
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

std::string DigestHex(os::DigestKind kind, const std::string& input) {
  os::Digest digest(kind);
  // Sized for SHA-1's 20 bytes, the longer of the two kinds used here; MD5 fills only 16, and
  // digest.Size() below keeps the unused rest out of the hex.
  std::array<std::uint8_t, os::kSha1Size> out{};
  // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
  // void.
  EXPECT_TRUE(digest.Update(input.data(), input.size()));
  EXPECT_TRUE(digest.Final(out.data()));
  return ToHex(out.data(), digest.Size());
}

TEST(DigestTest, Md5MatchesTheRfc1321TestSuite) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(DigestHex(os::DigestKind::kMd5, input), expected) << "input '" << input << "'";
  }
}

TEST(DigestTest, Sha1MatchesTheStandardVectors) {
  EXPECT_EQ(DigestHex(os::DigestKind::kSha1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(DigestHex(os::DigestKind::kSha1, ""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  // These 56 bytes plus SHA-1's padding byte and 8-byte length make 65, one more than a 64-byte
  // block, so the padding has to run into a second block.
  EXPECT_EQ(DigestHex(os::DigestKind::kSha1,
                      "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(DigestTest, PiecewiseUpdatesAndRestartAfterFinal) {
  os::Digest digest(os::DigestKind::kMd5);
  std::array<std::uint8_t, os::kMd5Size> out{};
  // Split as 8 + 6 bytes, the pieces must give the digest of "message digest" hashed in one call.
  ASSERT_TRUE(digest.Update("message ", 8));
  ASSERT_TRUE(digest.Update("digest", 6));
  ASSERT_TRUE(digest.Final(out.data()));
  EXPECT_EQ(ToHex(out.data(), out.size()), "f96b697d7cb7938d525a2f31aaf161d0");
  // The digest starts again from the empty input.
  ASSERT_TRUE(digest.Final(out.data()));
  EXPECT_EQ(ToHex(out.data(), out.size()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(AesBlockCipherTest, MatchesTheFips197ExampleVectorsBothWays) {
  struct Case {
    std::size_t bits;
    const char* key;
    const char* cipherText;
  };
  const Case cases[] = {
      {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {192, "000102030405060708090a0b0c0d0e0f1011121314151617",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const std::vector<std::uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    os::AesBlockCipher aes;
    // The vector from FromHex is gone after this statement, so SetKey must have taken what it
    // needs from the pointer by the time it returns.
    ASSERT_TRUE(aes.SetKey(FromHex(c.key).data(), c.bits)) << c.bits;
    std::array<std::uint8_t, 16> block{};
    ASSERT_TRUE(aes.EncryptBlock(plain.data(), block.data()));
    EXPECT_EQ(ToHex(block.data(), block.size()), c.cipherText) << c.bits;
    // In place, as the secure channel decrypts its frames.
    ASSERT_TRUE(aes.DecryptBlock(block.data(), block.data()));
    EXPECT_EQ(ToHex(block.data(), block.size()), "00112233445566778899aabbccddeeff") << c.bits;
  }
}

TEST(AesBlockCipherTest, RefusesOtherKeyLengthsAndKeepsThePreviousKey) {
  os::AesBlockCipher aes;
  const std::vector<std::uint8_t> key = FromHex("000102030405060708090a0b0c0d0e0f");
  std::array<std::uint8_t, 16> block{};
  // Cleared first, so that the error read below can only come from the refused SetKey.
  os::SetThreadError(os::kErrorSuccess);
  // 64 bits is less than the 16 bytes the buffer holds, so the length alone is the reason for the
  // refusal.
  EXPECT_FALSE(aes.SetKey(key.data(), 64));
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidParameter);
  EXPECT_FALSE(aes.HasKey());
  EXPECT_FALSE(aes.EncryptBlock(block.data(), block.data()));
  EXPECT_EQ(os::ThreadError(), os::kErrorFunctionFailed);

  ASSERT_TRUE(aes.SetKey(key.data(), 128));
  // A refused length must leave the 128-bit key in force; the ciphertext below is the one that key
  // gives in the vectors above.
  EXPECT_FALSE(aes.SetKey(key.data(), 100));
  const std::vector<std::uint8_t> plain = FromHex("00112233445566778899aabbccddeeff");
  ASSERT_TRUE(aes.EncryptBlock(plain.data(), block.data()));
  EXPECT_EQ(ToHex(block.data(), block.size()), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(Rc4Test, MatchesKnownKeyStreamsAndDecryptsWithTheSameKey) {
  struct Case {
    std::string key;
    std::string plain;
    const char* cipherHex;
  };
  const Case cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    os::Rc4 encrypt(c.key.data(), c.key.size());
    ASSERT_TRUE(encrypt.IsKeyed()) << "RC4 unavailable for key '" << c.key << "'";
    std::vector<std::uint8_t> data(c.plain.begin(), c.plain.end());
    // Two calls continue one key stream.
    ASSERT_TRUE(encrypt.Process(data.data(), data.data(), 2));
    // Has to go on at key stream byte 2. A stream begun afresh here would get the first two bytes
    // right and the rest wrong.
    ASSERT_TRUE(encrypt.Process(data.data() + 2, data.data() + 2, data.size() - 2));
    EXPECT_EQ(ToHex(data.data(), data.size()), c.cipherHex);

    // Decrypting needs a new object with the same key, because the first one's key stream has
    // already moved past these bytes.
    os::Rc4 decrypt(c.key.data(), c.key.size());
    ASSERT_TRUE(decrypt.Process(data.data(), data.data(), data.size()));
    EXPECT_EQ(std::string(data.begin(), data.end()), c.plain);
  }
}

TEST(Rc4Test, RefusesEmptyAndOverlongKeys) {
  // One byte over RC4's longest key of 256 bytes, which is tried further down and must work.
  std::vector<std::uint8_t> longKey(257, 1);
  std::uint8_t byte = 0;
  os::Rc4 empty(longKey.data(), 0);
  os::Rc4 overlong(longKey.data(), longKey.size());
  // The constructor returns nothing, so a refused key shows only when Process fails.
  EXPECT_FALSE(empty.Process(&byte, &byte, 1));
  EXPECT_FALSE(overlong.Process(&byte, &byte, 1));
  os::Rc4 longest(longKey.data(), 256);
  EXPECT_TRUE(longest.Process(&byte, &byte, 1));
}

TEST(RandomBytesTest, FillsWholeBuffersWithFreshBytes) {
  // Zero-filled, so that bytes the call leaves untouched can be told from random ones.
  std::vector<std::uint8_t> first(4096, 0);
  std::vector<std::uint8_t> second(4096, 0);
  ASSERT_TRUE(os::RandomBytes(first.data(), first.size()));
  ASSERT_TRUE(os::RandomBytes(second.data(), second.size()));
  EXPECT_NE(first, second);
  // A 4 KiB fill whose tail stayed zero would show a short read; the chance of 64 random zero
  // bytes is negligible.
  EXPECT_NE(std::vector<std::uint8_t>(first.end() - 64, first.end()),
            std::vector<std::uint8_t>(64, 0));
  EXPECT_TRUE(os::RandomBytes(nullptr, 0));
}

}  // namespace
