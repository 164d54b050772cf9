/*
 * Puts the two-character prefix around the shared codec and takes it off again; checking and
 * decoding are separate steps, so the decoder itself refuses nothing.
 */
#include "platform/wire/crypto/base64_0b.h"

#include "platform/os/base64.h"

std::string Base64Encode0b(const void* bytes, std::size_t count) {
  return "0b" + os::Base64Encode(bytes, count);
}

bool IsBase64Value0b(std::string_view text) {
  if (text.size() < 6 || (text.size() - 2) % 4 != 0) return false;
  if (text[0] != '0' || (text[1] != 'b' && text[1] != 'B')) return false;
  for (std::size_t i = 2; i < text.size(); ++i) {
    if (os::Base64Value(text[i]) >= 0) continue;
    if (text[i] != '=') return false;
    // Here i is at the first "=": "0bTQ==" has one more "=" after it and passes, while "0bTW=u"
    // has a letter there and fails.
    const std::size_t after = text.size() - i - 1;
    return after == 0 || (after == 1 && text[i + 1] == '=');
  }
  return true;
}

std::size_t Base64Decode0b(std::string_view text, std::uint8_t* out, std::size_t capacity) {
  return text.size() < 2 ? 0 : os::Base64DecodeGroups(text.substr(2), out, capacity);
}
