#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one Base64 codec of the programs: the standard alphabet (A-Z, a-z, 0-9, "+", "/") with
// "=" padding, no line breaks. Each wire form that carries Base64 (the "0b" binary values of
// iSCSI and the control protocol, CHAP values, HTTP Basic credentials, the mirror partner
// texts) frames its text around these functions and picks its rules for white space and
// padding. Pure functions; any thread.
namespace os {

// The six-bit value of a character of the alphabet; -1 for any other character ("=" too).
int Base64Value(char c);

// The Base64 text of `count` bytes, padded with "=" to a multiple of four characters.
std::string Base64Encode(const void* bytes, std::size_t count);

// What a decoder accepts besides the alphabet.
struct Base64Rules {
  // Blank, TAB, CR, LF, VT and FF between characters are skipped; else they make the text
  // malformed.
  bool skipWhiteSpace = false;
  // A final group of two or three characters needs its "=" padding; else it may go without.
  bool requirePadding = false;
};

// Decodes `text`, or std::nullopt when it is malformed: a character outside the alphabet (and
// not skipped white space), a final group of a single character, "=" anywhere but as the one
// or two characters that complete the final group of four, or a final group without padding
// when the rules require it. The unused low bits of a final group are not checked. An empty
// text gives no bytes.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text,
                                                      Base64Rules rules = {});

// The unchecked decoder of the "0b" form: whole groups of four characters, while the bytes of
// the next group fit into `capacity`; a group gives one byte when its third character is "=",
// two when its fourth is, else three; characters outside the alphabet count as zero bits and a
// trailing part shorter than a group is ignored. Returns the number of bytes written to `out`.
std::size_t Base64DecodeGroups(std::string_view text, std::uint8_t* out, std::size_t capacity);

}  // namespace os
