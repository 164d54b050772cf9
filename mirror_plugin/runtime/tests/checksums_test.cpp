/*
 * Checks the plug-in's MD5 and CRC-32 against published answers and against independent
 * implementations, the system digest and zlib. The MD5 helpers feed a message in pieces of a
 * chosen size and return the digest as hex text, so that the tests can show that the result does
 * not depend on how the input was split.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/crc32.h"
#include "mirror_plugin/runtime/md5.h"
#include "platform/os/crypto.h"

namespace duplane {
namespace {

// Each byte becomes two lowercase digits; `pair` has a third place for the terminator.
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

// `chunk` must not be 0, or the loop would not advance. An empty message goes from Md5Init
// straight to Md5Final without an update.
std::string Md5Hex(const std::string& message, size_t chunk) {
  Md5Context context;
  Md5Init(&context);
  for (size_t at = 0; at < message.size(); at += chunk) {
    Md5Update(&context, message.data() + at, std::min(chunk, message.size() - at));
  }
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &context);
  return Hex(digest, sizeof digest);
}

TEST(Md5Test, KnownAnswersOfRfc1321) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    // MD5 works on 64-byte blocks: 1 and 7 fill a block piecemeal, 64 hands over a whole one, and
    // 1000 passes even the 80-character message in one call.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}}) {
      EXPECT_EQ(Md5Hex(c.message, chunk), c.digest) << c.message << " in chunks of " << chunk;
    }
  }
}

TEST(Md5Test, AgreesWithTheSystemDigestAcrossBlockBoundaries) {
  std::string message;
  // The message grows by one byte per round, so lengths 0 to 299 cover the places where the
  // padding spills into another block (55 to 56 bytes, for instance). Pieces of 13 bytes do not
  // divide 64 and therefore straddle block boundaries.
  for (int length = 0; length < 300; ++length) {
    os::Digest system(os::DigestKind::kMd5);
    ASSERT_TRUE(system.Update(message.data(), message.size()));
    uint8_t expected[os::kMd5Size];
    ASSERT_TRUE(system.Final(expected));
    EXPECT_EQ(Md5Hex(message, 13), Hex(expected, sizeof expected)) << length;
    message.push_back(static_cast<char>(length * 31 + 7));
  }
}

TEST(Md5Test, FinalClearsTheContext) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, "abc", 3);
  uint8_t digest[kMd5DigestSize];
  Md5Final(digest, &context);
  const Md5Context zero{};
  // Compares the raw bytes of the whole context, so any message data or state left behind by
  // Md5Final would show.
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof zero), 0);
}

TEST(Crc32Test, EqualsZlib) {
  // 0xCBF43926 is the customary check value of this CRC for the digits 1 to 9.
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  std::vector<uint8_t> data(5000);
  // The i / 7 term keeps the pattern from repeating every 256 bytes.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + i / 7);
  for (size_t length : {size_t{1}, size_t{3}, size_t{511}, size_t{4096}, data.size()}) {
    EXPECT_EQ(Crc32(data.data(), length), crc32(0, data.data(), static_cast<uInt>(length)))
        << length;
  }
}

TEST(Crc32Test, ALengthPastTheAddressSpaceCountsAsEmpty) {
  const uint8_t byte = 1;
  // Just one byte is readable here, so the length has to be rejected before any walk over the
  // data; the result equals that of an empty input.
  EXPECT_EQ(Crc32(&byte, SIZE_MAX), 0u);
}

}  // namespace
}  // namespace duplane
