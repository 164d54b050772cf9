#pragma once

#include <string>
#include <string_view>

// Texts carried in the "0b" binary form (see platform/wire/crypto/base64_0b.h). Pure functions;
// any thread.

// All bytes of `text` in the "0b" form.
std::string EncodeText0b(std::string_view text);

// The bytes that the "0b" form `text` holds, read as text. Characters after the prefix are not
// checked (see IsBase64Value0b).
std::string DecodeText0b(std::string_view text);
