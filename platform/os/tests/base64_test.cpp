// The codec itself: the standard test vectors, each decoding rule on its own, and the unchecked
// group decoder of the "0b" form. Its callers each run the shared table of base64_vectors.h.
#include "platform/os/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> Decoded(std::string_view text, os::Base64Rules rules = {}) {
  const auto bytes = os::Base64Decode(text, rules);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

TEST(Base64Codec, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(os::Base64Encode(plain.data(), plain.size()), text);
    EXPECT_EQ(Decoded(text), plain) << text;
    EXPECT_EQ(Decoded(text, {.skipWhiteSpace = true, .requirePadding = true}), plain) << text;
  }
}

TEST(Base64Codec, EachRuleOnItsOwn) {
  struct Case {
    const char* text;
    os::Base64Rules rules;
    std::optional<std::string> plain;
  } cases[] = {
      {"Zm8", {}, "fo"},
      {"Zm8", {.requirePadding = true}, std::nullopt},
      {"Zm8=", {.requirePadding = true}, "fo"},
      {"Zm 8=", {}, std::nullopt},
      {"Zm 8=", {.skipWhiteSpace = true}, "fo"},
      {"\tZ m\r\n8 = \n", {.skipWhiteSpace = true}, "fo"},  // white space after the padding too
      {"Zm8= ", {}, std::nullopt},
      {"Zm8==", {}, std::nullopt},   // one "=" too many
      {"Zg=", {}, std::nullopt},     // one "=" too few
      {"Zg==Zg==", {}, std::nullopt},
      {"Z===", {}, std::nullopt},
      {"=", {}, std::nullopt},
      {"Zm9vY", {}, std::nullopt},   // a group of one character
      {"Zm9v\xc3\xa4", {}, std::nullopt},
      {"Zh==", {}, "f"},             // the unused low bits are not checked
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.text, c.rules), c.plain) << "'" << c.text << "'";
}

TEST(Base64Codec, GroupDecoderIsUncheckedAndBounded) {
  std::uint8_t out[8] = {};
  EXPECT_EQ(os::Base64DecodeGroups("Zm9vYmFy", out, sizeof out), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "foobar");
  EXPECT_EQ(os::Base64DecodeGroups("Zm9vYmFy", out, 5), 3u) << "the second group does not fit";
  EXPECT_EQ(os::Base64DecodeGroups("Zm9vYg", out, sizeof out), 3u) << "a short tail is ignored";
  EXPECT_EQ(os::Base64DecodeGroups("Zg==", out, 1), 1u);
  EXPECT_EQ(os::Base64DecodeGroups("*\x01!~", out, sizeof out), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), std::string(3, '\0'))
      << "characters outside the alphabet count as zero bits";
}

}  // namespace
