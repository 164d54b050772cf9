/*
 * Text is converted by decoding one code point at a time from the source form and appending it in
 * the other. DecodeUtf8 does the checking for UTF-8 input, while Utf16ToUtf8 pairs surrogates
 * itself. Ill-formed input either ends the conversion with the thread's error set or turns into
 * U+FFFD, as the caller chooses.
 */
#include "platform/os/text.h"

#include "platform/os/error.h"

namespace os {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence at text[pos], or 0 when the bytes there are
// ill-formed; `consumed` then tells how many bytes make up the maximal ill-formed part (at least
// one), so that a replacing conversion emits one U+FFFD for it.
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t* code_point, size_t* consumed) {
  // Plain char may be signed, and without the cast bytes from 0x80 up would compare as negative
  // numbers.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  *consumed = 1;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  size_t length;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    // The lead is a stray continuation byte, 0xC0 or 0xC1, which could only begin overlong forms,
    // or a byte above 0xF4.
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (pos + i >= text.size()) return 0;
    const unsigned char next = byte(pos + i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    // The offending byte is not counted in `consumed`, so it is decoded afresh: E2 41 gives U+FFFD
    // and then "A".
    if (next < min || next > max) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
    *consumed = i + 1;
  }
  *code_point = value;
  return length;
}

void AppendUtf16(std::u16string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<char16_t>(code_point));
  } else {
    // U+1F600 leaves 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
    // 0xDE00.
    code_point -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

// Picks the shortest form for the value. The caller must not pass a surrogate, since it would be
// encoded as three ill-formed bytes.
void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace

// A false result also leaves kErrorNoUnicodeTranslation as the thread's error, because the check
// is a rejecting conversion.
bool IsWellFormedUtf8(std::string_view text) { return Utf8ToUtf16(text, InvalidText::kReject).has_value(); }

std::optional<std::u16string> Utf8ToUtf16(std::string_view text, InvalidText invalid) {
  std::u16string out;
  // Enough for any input: one to three bytes give one unit, and four bytes give two.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t code_point = 0;
    size_t consumed = 0;
    const size_t length = DecodeUtf8(text, pos, &code_point, &consumed);
    if (length == 0) {
      if (invalid == InvalidText::kReject) {
        SetThreadError(kErrorNoUnicodeTranslation);
        return std::nullopt;
      }
      out.push_back(static_cast<char16_t>(kReplacement));
      // `consumed` is at least 1, so the loop always moves on.
      pos += consumed;
      continue;
    }
    AppendUtf16(out, code_point);
    pos += length;
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view text, InvalidText invalid) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size(); ++pos) {
    char32_t unit = text[pos];
    if (unit >= 0xD800 && unit <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
        text[pos + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[pos + 1] - 0xDC00));
      ++pos;
      continue;
    }
    // Valid pairs were taken above, so a surrogate here stands alone. Only this unit is replaced;
    // the next one gets its own turn.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      if (invalid == InvalidText::kReject) {
        SetThreadError(kErrorNoUnicodeTranslation);
        return std::nullopt;
      }
      unit = kReplacement;
    }
    AppendUtf8(out, unit);
  }
  return out;
}

}  // namespace os
