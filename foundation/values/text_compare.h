#pragma once

#include <string>
#include <string_view>

// Comparisons and trimming of texts as the console's values and options make them, and the one
// case-insensitive compare of the foundation and the control client. Pure functions; any
// thread. The compare and the lower-casing are defined here in the header, so the layers below
// the typed values (texts, the XML wrapper) use them without linking this library.

// The letter lowered when it is one of A-Z; every other byte unchanged, whatever the locale.
constexpr char LowerAsciiLetter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// True when both texts are equal with ASCII letters compared without regard to case; every
// other byte (NUL and UTF-8 sequences included) must be equal.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiLetter(a[i]) != LowerAsciiLetter(b[i])) return false;
  }
  return true;
}

// The text with its ASCII letters lowered (the key form of texts compared without case).
inline std::string LowerCaseAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAsciiLetter(c);
  return lower;
}

// The text without leading and trailing white space (blank, tab, CR, LF, vertical tab, form
// feed).
std::string TrimWhiteSpace(std::string_view text);
