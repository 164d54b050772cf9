/*
 * Converts CHAP values between bytes and their prefixed text, and computes the MD5 response and
 * random challenges for a login. Nothing is kept between calls, and malformed text or a failing
 * system primitive comes back as an empty optional.
 */
#include "platform/storage_service/iscsi/chap.h"

#include "platform/os/base64.h"
#include "platform/os/crypto.h"
#include "platform/os/hex_digits.h"

namespace storage_service::iscsi {
namespace {

std::optional<std::vector<uint8_t>> DecodeHex(std::string_view digits) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  if (digits.size() % 2) {  // an odd count has an implied leading zero
    // "abc" decodes to 0a bc: the first digit stands alone as a byte, and pairing starts at index
    // 1.
    int low = os::HexDigitValue(digits[0]);
    if (low < 0) return std::nullopt;
    bytes.push_back(uint8_t(low));
    i = 1;
  }
  for (; i < digits.size(); i += 2) {
    int high = os::HexDigitValue(digits[i]), low = os::HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(uint8_t(high << 4 | low));
  }
  return bytes;
}

}  // namespace

std::optional<std::vector<uint8_t>> DecodeChapValue(std::string_view text) {
  // Needs the two prefix characters and at least one more, which also makes the indexing of
  // text[0] and text[1] valid.
  if (text.size() < 3 || text[0] != '0') return std::nullopt;
  // Each byte takes at least 4/3 characters; refuse what could decode past the limit.
  if (text.size() - 2 > kChapMaxValueLength * 2) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes;
  if (text[1] == 'x' || text[1] == 'X') bytes = DecodeHex(text.substr(2));
  // Base64 values go with or without their padding, never with white space inside a key value.
  if (text[1] == 'b' || text[1] == 'B') bytes = os::Base64Decode(text.substr(2));
  // The exact limit is applied here, as the earlier check is only a bound: 2048 characters after
  // the prefix are 1024 bytes as hex, but about 1536 as Base64. An unknown prefix leaves `bytes`
  // unset and is refused here too.
  if (!bytes || bytes->empty() || bytes->size() > kChapMaxValueLength) return std::nullopt;
  return bytes;
}

std::string EncodeChapHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "0x";
  for (uint8_t byte : bytes) {
    // Two digits are written for each byte, so 0x0f becomes "0f" and leading zeros survive
    // decoding.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xf]);
  }
  return text;
}

std::optional<ChapDigest> ChapResponse(uint8_t identifier, std::string_view secret,
                        std::span<const uint8_t> challenge) {
  std::vector<uint8_t> message;
  // Reserving the full length keeps the inserts from reallocating, which would leave a copy of the
  // secret in a block the fill below does not reach.
  message.reserve(1 + secret.size() + challenge.size());
  message.push_back(identifier);
  message.insert(message.end(), secret.begin(), secret.end());
  message.insert(message.end(), challenge.begin(), challenge.end());
  ChapDigest digest{};
  os::Digest md5(os::DigestKind::kMd5);
  const bool ok = md5.Update(message.data(), message.size()) && md5.Final(digest.data());
  std::fill(message.begin(), message.end(), 0);  // the secret does not linger in freed memory
  if (!ok) return std::nullopt;
  return digest;
}

std::optional<ChapChallenge> MakeChapChallenge() {
  ChapChallenge result;
  if (!os::RandomBytes(&result.identifier, 1) ||
      !os::RandomBytes(result.challenge.data(), result.challenge.size())) {
    return std::nullopt;
  }
  return result;
}

}  // namespace storage_service::iscsi
