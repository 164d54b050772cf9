#include "foundation/text/unicode_text.h"

#include "platform/os/text.h"

std::string WideToUtf8(std::u16string_view text) {
  return os::Utf16ToUtf8(text, os::InvalidText::kReplace).value_or(std::string());
}

std::u16string Utf8ToWide(std::string_view bytes) {
  return os::Utf8ToUtf16(bytes, os::InvalidText::kReplace).value_or(std::u16string());
}

std::size_t Utf8CharacterCount(std::string_view bytes) {
  std::size_t count = 0;
  for (const unsigned char c : bytes) count += (c & 0xC0) != 0x80 ? 1 : 0;
  return count;
}
