/*
 * Checks the digest, the cipher, the "0b" text form and the random source against known answers
 * and edge cases. Digest and cipher results are compared as lowercase hex text, so a mismatch
 * prints readably. Each test builds its own objects, so none depends on the order they run in.
 */
#include "platform/wire/crypto/base64_0b.h"
#include "platform/wire/crypto/crypto_provider.h"
#include "platform/wire/crypto/md5.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  std::string hex;
  // Two hex digits and the terminating zero that snprintf writes.
  char pair[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    hex += pair;
  }
  return hex;
}

TEST(Md5Test, EmptyInputAndAbcGiveTheRfc1321Values) {
  Md5 md5;
  Md5::Value digest{};
  // Nothing was added yet, so this is the digest of the empty input; Final also starts the object
  // again, which lets it digest "abc" next.
  ASSERT_TRUE(md5.Final(digest));
  EXPECT_EQ(Hex(digest.data(), digest.size()), "d41d8cd98f00b204e9800998ecf8427e");
  ASSERT_TRUE(md5.Update("abc", 3));
  ASSERT_TRUE(md5.Final(digest));
  EXPECT_EQ(Hex(digest.data(), digest.size()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(AesContextTest, Fips197VectorAndRefusedKeyLength) {
  const std::uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const std::uint8_t plain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  AesContext aes;
  // The refused length leaves the context without a key, and the same context must still accept a
  // valid one afterwards.
  EXPECT_FALSE(aes.SetKey(key, 64));
  EXPECT_FALSE(aes.HasKey());
  ASSERT_TRUE(aes.SetKey(key, 128));
  std::uint8_t block[16];
  ASSERT_TRUE(aes.EncryptBlock(plain, block));
  EXPECT_EQ(Hex(block, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
}

TEST(Base64Encode0bTest, EncodesGroupsWithPadding) {
  // Lengths 0 to 3 cover every padding case. The last input reaches a letter that is not
  // alphanumeric: ff fe fd splits into the 6-bit values 63, 63, 59 and 61, which are "//79".
  const std::pair<std::string, std::string> cases[] = {
      {"", "0b"},       {"M", "0bTQ=="},       {"Ma", "0bTWE="},
      {"Man", "0bTWFu"}, {"\xff\xfe\xfd", "0b//79"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(Base64Encode0b(bytes.data(), bytes.size()), text);
  }
  std::array<std::uint8_t, 16> sixteen{};
  const std::string encoded = Base64Encode0b(sixteen.data(), sixteen.size());
  // 16 bytes are five groups of three and one byte over: six groups of 4 letters, plus the prefix,
  // make 26.
  EXPECT_EQ(encoded.size(), 26u);
  EXPECT_EQ(encoded.substr(24), "==");
}

TEST(IsBase64Value0bTest, AcceptsOnlyTheWholeForm) {
  // The refusals fail at different checks: "0bTWF" is too short, "0bTWFuT" has a wrong length,
  // "0bT===" has two characters after its first "=", and "0bTQ==TWFu" has padding before its last
  // group.
  const std::pair<const char*, bool> cases[] = {
      {"0bTWFu", true},      {"0BTWFu", true},     {"0bTQ==", true},   {"0bTWE=", true},
      {"0bTWFuTWFu", true},  {"0bTWFuT", false},   {"0b", false},      {"0bTWF", false},
      {"1bTWFu", false},     {"0xTWFu", false},    {"0bTW=u", false},  {"0bT===", false},
      {"0bTW-u", false},     {"0bTQ==TWFu", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(IsBase64Value0b(text), valid) << "text '" << text << "'";
  }
}

TEST(Base64Decode0bTest, RoundTripsAndRespectsTheCapacity) {
  std::array<std::uint8_t, 16> value;
  // All 16 bytes differ, so a misplaced one shows; the last is 15 * 17 + 3 = 258, which the cast
  // wraps to 2.
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<std::uint8_t>(i * 17 + 3);
  const std::string text = Base64Encode0b(value.data(), value.size());

  std::array<std::uint8_t, 32> out{};
  ASSERT_EQ(Base64Decode0b(text, out.data(), out.size()), 16u);
  EXPECT_EQ(Hex(out.data(), 16), Hex(value.data(), 16));

  // A buffer of exactly the value's size takes all of it.
  std::array<std::uint8_t, 16> exact{};
  EXPECT_EQ(Base64Decode0b(text, exact.data(), exact.size()), 16u);
  EXPECT_EQ(exact, value);

  // A smaller buffer takes whole groups only and is never overrun.
  std::array<std::uint8_t, 8> small{};
  small.fill(0xAA);
  // Two groups fill 6 of the 7 bytes and a third would need 9, so the byte at index 6 keeps its
  // 0xAA.
  EXPECT_EQ(Base64Decode0b(text, small.data(), 7), 6u);
  EXPECT_EQ(small[6], 0xAA);

  EXPECT_EQ(Base64Decode0b("0b", out.data(), out.size()), 0u);
  // "TWFu" gives 3 bytes; the trailing "TW" is no whole group and adds none.
  EXPECT_EQ(Base64Decode0b("0bTWFuTW", out.data(), out.size()), 3u);
}

TEST(CryptoProviderTest, BackToBackFillsDiffer) {
  std::unique_ptr<CryptoProvider> provider = NewCryptoProvider();
  std::array<std::uint8_t, 32> first{};
  std::array<std::uint8_t, 32> second{};
  ASSERT_TRUE(provider->Fill(first.data(), first.size()));
  // A separate provider must not repeat the first one's bytes; with 32 of them a chance match is
  // negligible.
  ASSERT_TRUE(NewCryptoProvider()->Fill(second.data(), second.size()));
  EXPECT_NE(first, second);
  ASSERT_TRUE(provider->Fill(second.data(), second.size()));
  EXPECT_NE(first, second);
}

}  // namespace
