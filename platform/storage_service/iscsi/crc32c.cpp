/*
 * Carries a CRC32C state over a run of bytes, by the SSE4.2 instruction where the processor has it
 * and by a 256-entry table elsewhere. Both ways take and return the same raw state, so callers may
 * split the data at any point; the inversion at either end is left to them.
 */
#include "platform/storage_service/iscsi/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace storage_service::iscsi {
namespace {

constexpr uint32_t kReflectedPolynomial = 0x82f63b78;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? kReflectedPolynomial : 0);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

// The low byte of the state, mixed with the next data byte, picks the table entry that stands for
// eight single-bit steps.
uint32_t UpdateByTable(uint32_t state, const uint8_t* p, size_t length) {
  while (length--) state = kTable[(state ^ *p++) & 0xff] ^ (state >> 8);
  return state;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t UpdateByInstruction(uint32_t state, const uint8_t* p,
                                                               size_t length) {
  uint64_t crc = state;
  while (length >= 8) {
    uint64_t word;
    // Copied because `p` need not be aligned for a 64-bit read.
    std::memcpy(&word, p, 8);
    crc = _mm_crc32_u64(crc, word);
    p += 8;
    length -= 8;
  }
  uint32_t crc32 = uint32_t(crc);
  while (length--) crc32 = _mm_crc32_u8(crc32, *p++);
  return crc32;
}

const bool kHasInstruction = __builtin_cpu_supports("sse4.2");
#endif

}  // namespace

uint32_t Crc32cUpdate(uint32_t state, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
  if (kHasInstruction) return UpdateByInstruction(state, p, length);
#endif
  return UpdateByTable(state, p, length);
}

}  // namespace storage_service::iscsi
