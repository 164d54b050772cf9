#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The byte level of the backup protocol's records: packed little-endian integers and fixed-size
// text fields that end at their first NUL or at the field's end. Readers take a record or payload
// as a span and never read past its end: a field that does not lie wholly inside reads as 0 (or
// as the part of the text that does). Writers refuse a text that does not fit its field whole
// with its NUL, so nothing is cut silently (inside a character or otherwise). Pure functions;
// any thread.
namespace backup_wire {

using Bytes = std::span<const uint8_t>;

// A view of `size` bytes at `data`; empty for a null pointer.
Bytes View(const void* data, std::size_t size);

uint8_t ReadU8(Bytes bytes, std::size_t offset);
uint32_t ReadU32(Bytes bytes, std::size_t offset);
int32_t ReadS32(Bytes bytes, std::size_t offset);
uint64_t ReadU64(Bytes bytes, std::size_t offset);

// The narrow text of the field [offset, offset + span), up to its first NUL; the text is UTF-8
// as every text of the console.
std::string ReadText(Bytes bytes, std::size_t offset, std::size_t span);
// The UTF-16LE text of the field, up to its first NUL character, as UTF-8.
std::string ReadWideText(Bytes bytes, std::size_t offset, std::size_t span);

// Writes `value` at `offset` of a record; a field beyond the record is not written.
void WriteU8(std::span<uint8_t> bytes, std::size_t offset, uint8_t value);
void WriteU32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value);
void WriteU64(std::span<uint8_t> bytes, std::size_t offset, uint64_t value);
// Writes the text and zero-fills the rest of the field; false, and the field unchanged, when the
// text with its NUL is longer than the field, holds a NUL itself, or the field lies outside the
// record.
bool WriteText(std::span<uint8_t> bytes, std::size_t offset, std::size_t span,
               std::string_view text);

// A packed record of fixed size kept as its bytes, as received or as built to be sent.
template <std::size_t N>
struct Record {
  static constexpr std::size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  // The record from the first N bytes of `from`; false, and the record all zero, when `from`
  // is shorter.
  bool Assign(Bytes from) {
    bytes.fill(0);
    if (from.size() < N) return false;
    for (std::size_t i = 0; i < N; ++i) bytes[i] = from[i];
    return true;
  }
  Bytes View() const { return Bytes(bytes.data(), N); }
  uint8_t U8(std::size_t offset) const { return ReadU8(View(), offset); }
  uint32_t U32(std::size_t offset) const { return ReadU32(View(), offset); }
  int32_t S32(std::size_t offset) const { return ReadS32(View(), offset); }
  uint64_t U64(std::size_t offset) const { return ReadU64(View(), offset); }
  std::string Text(std::size_t offset, std::size_t span) const {
    return ReadText(View(), offset, span);
  }
};

}  // namespace backup_wire
