/*
 * Moves integers and text between packed little-endian records and the console's own types,
 * checking each field against the record's size before a byte is touched. The integer functions of
 * every width go through one shared pair of byte loops, so the host's byte order and the field's
 * alignment do not matter. The text readers instead clip the field to the bytes present and then
 * stop at the first NUL.
 */
#include "console/backup/client/wire_bytes.h"

#include <algorithm>
#include <cstring>

#include "foundation/text/unicode_text.h"

namespace backup_wire {
namespace {

// True when [offset, offset + count) lies inside a range of `size` bytes.
bool Inside(std::size_t size, std::size_t offset, std::size_t count) {
  // Subtracts instead of adding, since offset + count could wrap. With size 8, offset 6 and count
  // 4, the test 4 <= 2 fails.
  return offset <= size && count <= size - offset;
}

uint64_t ReadLittleEndian(Bytes bytes, std::size_t offset, std::size_t count) {
  if (!Inside(bytes.size(), offset, count)) return 0;
  uint64_t value = 0;
  // Runs from the last byte down so that the first ends lowest: bytes 34 12 give 0x12, then
  // 0x1234.
  for (std::size_t i = count; i > 0; --i) value = (value << 8) | bytes[offset + i - 1];
  return value;
}

void WriteLittleEndian(std::span<uint8_t> bytes, std::size_t offset, std::size_t count,
                       uint64_t value) {
  if (!Inside(bytes.size(), offset, count)) return;
  for (std::size_t i = 0; i < count; ++i)
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The part of the field [offset, offset + span) that lies inside the bytes.
Bytes Field(Bytes bytes, std::size_t offset, std::size_t span) {
  // Must come before the subtraction below, which would wrap for an offset past the end.
  if (offset >= bytes.size()) return {};
  return bytes.subspan(offset, std::min(span, bytes.size() - offset));
}

}  // namespace

Bytes View(const void* data, std::size_t size) {
  if (data == nullptr) return {};
  return Bytes(static_cast<const uint8_t*>(data), size);
}

uint8_t ReadU8(Bytes bytes, std::size_t offset) {
  return static_cast<uint8_t>(ReadLittleEndian(bytes, offset, 1));
}
uint32_t ReadU32(Bytes bytes, std::size_t offset) {
  return static_cast<uint32_t>(ReadLittleEndian(bytes, offset, 4));
}
int32_t ReadS32(Bytes bytes, std::size_t offset) {
  return static_cast<int32_t>(ReadU32(bytes, offset));
}
uint64_t ReadU64(Bytes bytes, std::size_t offset) { return ReadLittleEndian(bytes, offset, 8); }

std::string ReadText(Bytes bytes, std::size_t offset, std::size_t span) {
  const Bytes field = Field(bytes, offset, span);
  std::size_t length = 0;
  while (length < field.size() && field[length] != 0) ++length;
  return std::string(reinterpret_cast<const char*>(field.data()), length);
}

std::string ReadWideText(Bytes bytes, std::size_t offset, std::size_t span) {
  const Bytes field = Field(bytes, offset, span);
  std::u16string text;
  // An odd byte at the end is half a unit and is left out.
  for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(field[i] | (field[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return WideToUtf8(text);
}

void WriteU8(std::span<uint8_t> bytes, std::size_t offset, uint8_t value) {
  WriteLittleEndian(bytes, offset, 1, value);
}
void WriteU32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) {
  WriteLittleEndian(bytes, offset, 4, value);
}
void WriteU64(std::span<uint8_t> bytes, std::size_t offset, uint64_t value) {
  WriteLittleEndian(bytes, offset, 8, value);
}

bool WriteText(std::span<uint8_t> bytes, std::size_t offset, std::size_t span,
               std::string_view text) {
  // The text must be shorter than the field: a span of 4 takes at most 3 bytes, and a span of 0
  // refuses even an empty text.
  if (!Inside(bytes.size(), offset, span) || text.size() >= span ||
      text.find('\0') != std::string_view::npos) {
    return false;
  }
  // Clearing the whole span supplies the closing NUL and removes the rest of a longer earlier
  // text.
  std::memset(bytes.data() + offset, 0, span);
  std::memcpy(bytes.data() + offset, text.data(), text.size());
  return true;
}

}  // namespace backup_wire
