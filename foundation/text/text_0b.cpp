/*
 * Wraps the "0b" byte codec for strings.
 */
#include "foundation/text/text_0b.h"

#include <cstdint>

#include "platform/wire/crypto/base64_0b.h"

std::string EncodeText0b(std::string_view text) { return Base64Encode0b(text.data(), text.size()); }

std::string DecodeText0b(std::string_view text) {
  // Room for three bytes per four characters; "0BTWE=" reserves 3, and the resize keeps 2.
  std::string bytes(text.size() / 4 * 3, '\0');
  const std::size_t count =
      Base64Decode0b(text, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  bytes.resize(count);
  return bytes;
}
