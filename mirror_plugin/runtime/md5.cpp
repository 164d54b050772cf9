/*
 * Computes an MD5 digest over input that arrives in pieces of any length. Md5Init comes first,
 * then any number of Md5Update calls, then Md5Final. Md5Update gathers bytes in the context's
 * buffer until they make a 64-byte block, and Md5Transform folds each block into the state.
 * Md5Final feeds the padding and the length through Md5Update as well, then wipes the context,
 * which needs Md5Init before it is used again.
 */
#include "mirror_plugin/runtime/md5.h"

#include <cstring>

namespace duplane {
namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; kShifts holds 4 to 23.
constexpr uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Built byte by byte, so neither the host's byte order nor the alignment of the input matters: 78
// 56 34 12 gives 0x12345678.
uint32_t LoadLittleEndian(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

void StoreLittleEndian(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

// Per-step shift amounts and the sine table of RFC 1321, round by round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

void Md5Init(Md5Context* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->count[0] = 0;
  context->count[1] = 0;
}

void Md5Transform(uint32_t (&state)[4], const uint8_t* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Each of the four rounds reads all 16 words once, in its own order, because the multipliers 5,
  // 3 and 7 share no factor with 16. Round 1 starts at step 16 with word (5 * 16 + 1) % 16 = 1,
  // then takes word 6.
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    uint32_t mixed;
    int word;
    switch (round) {
      case 0:
        mixed = (b & c) | (~b & d);
        word = step;
        break;
      case 1:
        mixed = (d & b) | (~d & c);
        word = (5 * step + 1) % 16;
        break;
      case 2:
        mixed = b ^ c ^ d;
        word = (3 * step + 5) % 16;
        break;
      default:
        mixed = c ^ (b | ~d);
        word = (7 * step) % 16;
        break;
    }
    // Computed before the four variables move on, as it needs their old values. The sums wrap
    // modulo 2^32, as MD5 requires.
    const uint32_t next =
        b + Rotate(a + mixed + kSines[step] + words[word], kShifts[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void Md5Update(Md5Context* context, const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The low word alone gives the buffer's fill level, since 64 divides 2^32.
  size_t held = context->count[0] % 64;
  // Added in 64 bits so that the low word carries into the high one.
  const uint64_t total = (uint64_t(context->count[1]) << 32 | context->count[0]) + length;
  context->count[0] = uint32_t(total);
  context->count[1] = uint32_t(total >> 32);
  if (held != 0) {
    // Tops up a partly filled buffer first. With 60 bytes held and 10 new ones, 4 complete the
    // block and the other 6 end up at the start of the buffer.
    const size_t take = length < 64 - held ? length : 64 - held;
    std::memcpy(context->buffer + held, bytes, take);
    bytes += take;
    length -= take;
    held += take;
    // The input is used up and the block still incomplete, so nothing is hashed yet.
    if (held < 64) return;
    Md5Transform(context->state, context->buffer);
  }
  for (; length >= 64; bytes += 64, length -= 64) Md5Transform(context->state, bytes);
  if (length != 0) std::memcpy(context->buffer, bytes, length);
}

void Md5Final(uint8_t (&digest)[kMd5DigestSize], Md5Context* context) {
  // Taken before the padding goes in, because Md5Update counts those bytes too.
  const uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) * 8;
  uint8_t padding[72] = {0x80};
  const size_t held = context->count[0] % 64;
  // Pads to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes held that is 53; with 56
  // held the length no longer fits, so 64 bytes run into another block. The result is 1 to 64, so
  // the 0x80 byte always goes in.
  const size_t pad_length = held < 56 ? 56 - held : 120 - held;
  uint8_t length_bytes[8];
  for (int i = 0; i < 8; ++i) length_bytes[i] = uint8_t(bits >> (8 * i));
  Md5Update(context, padding, pad_length);
  Md5Update(context, length_bytes, sizeof length_bytes);
  for (int i = 0; i < 4; ++i) StoreLittleEndian(context->state[i], digest + 4 * i);
  std::memset(context, 0, sizeof *context);
}

}  // namespace duplane
