#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The "0b" text form of binary values that iSCSI and the control protocol use: "0b" followed by
// standard base64 (A-Z, a-z, 0-9, "+", "/", "=" padding), framed here over the one codec
// (platform/os/base64.h). Pure functions; any thread.

// "0b" and the base64 form of `count` bytes.
std::string Base64Encode0b(const void* bytes, std::size_t count);

// True when `text` has the "0b" form: at least 6 characters, a length of 2 plus a multiple of 4,
// "0b" or "0B" first, then only base64 letters, with "=" allowed only as the last one or two
// characters.
bool IsBase64Value0b(std::string_view text);

// Decodes the groups of 4 characters after the first two characters (which are not checked)
// into `out` and returns the number of bytes written. Decoding stops before a group whose bytes
// would not fit into `capacity`; a trailing part shorter than a group is ignored. Characters
// outside the alphabet count as zero bits; check with IsBase64Value0b first where that matters.
std::size_t Base64Decode0b(std::string_view text, std::uint8_t* out, std::size_t capacity);
