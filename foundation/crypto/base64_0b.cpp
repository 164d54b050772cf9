#include "foundation/crypto/base64_0b.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

std::uint32_t SixBits(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

}  // namespace

std::string Base64Encode0b(const void* bytes, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  std::string text = "0b";
  text.reserve(2 + (count + 2) / 3 * 4);
  for (std::size_t i = 0; i < count; i += 3) {
    const std::size_t left = count - i;
    std::uint32_t group = static_cast<std::uint32_t>(in[i]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(in[i + 1]) << 8;
    if (left > 2) group |= in[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

bool IsBase64Value0b(std::string_view text) {
  if (text.size() < 6 || (text.size() - 2) % 4 != 0) return false;
  if (text[0] != '0' || (text[1] != 'b' && text[1] != 'B')) return false;
  for (std::size_t i = 2; i < text.size(); ++i) {
    if (IsBase64Letter(text[i])) continue;
    if (text[i] != '=') return false;
    const std::size_t after = text.size() - i - 1;
    return after == 0 || (after == 1 && text[i + 1] == '=');
  }
  return true;
}

std::size_t Base64Decode0b(std::string_view text, std::uint8_t* out, std::size_t capacity) {
  std::size_t written = 0;
  for (std::size_t at = 2; at + 4 <= text.size(); at += 4) {
    const std::string_view group = text.substr(at, 4);
    const std::size_t bytes = group[2] == '=' ? 1 : group[3] == '=' ? 2 : 3;
    if (capacity - written < bytes) break;
    const std::uint32_t bits = SixBits(group[0]) << 18 | SixBits(group[1]) << 12 |
                               SixBits(group[2]) << 6 | SixBits(group[3]);
    out[written++] = static_cast<std::uint8_t>(bits >> 16);
    if (bytes > 1) out[written++] = static_cast<std::uint8_t>(bits >> 8);
    if (bytes > 2) out[written++] = static_cast<std::uint8_t>(bits);
  }
  return written;
}
