// The MD5 digest (RFC 1321) with an explicit context, for the partner block-hash comparison, the
// identifiers made from a device's name and the check field of the binary disk header. A
// context belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

inline constexpr size_t kMd5DigestSize = 16;

struct Md5Context {
  uint32_t state[4];
  uint32_t count[2];  // bytes hashed so far: low word, high word
  uint8_t buffer[64];
};

// Starts a context with the RFC 1321 initial state.
void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* data, size_t length);
// Pads, writes the digest and clears the whole context.
void Md5Final(uint8_t (&digest)[kMd5DigestSize], Md5Context* context);
// The RFC 1321 block function over one 64-byte block.
void Md5Transform(uint32_t (&state)[4], const uint8_t* block);

}  // namespace duplane
