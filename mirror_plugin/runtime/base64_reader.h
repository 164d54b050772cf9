// The plug-in's reader of Base64 fields (the CHAP login, password, mutual CHAP name and secret
// of a partner description) over the programs' one codec: white space inside the text is
// skipped, the first "=" ends it, and a final group needs it unless the groups are whole. Pure;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace duplane {

// The length of the leading run of Base64 characters, "=" and white space of `text`.
size_t Base64ValidLength(std::string_view text);

// Decodes the leading run of `text` into `buffer`, which holds `*size` bytes; `*size` becomes
// the number of bytes written. Returns `buffer`, or null with errno: EINVAL (22) for a missing
// text or buffer, E2BIG (7) before anything is written when the buffer cannot hold
// ((run + 3) / 4) x 3 bytes, EILSEQ (42) for a text that ends inside a group (one character
// left over, or two or three without "=").
uint8_t* Base64Decode(std::string_view text, uint8_t* buffer, size_t* size);

}  // namespace duplane
