/*
 * Allocates, measures and frees BSTRs: a four-byte length, the text and a NUL in one block of task
 * memory, with the pointer handed out aimed at the text. Allocation goes through AllocateBytes,
 * while freeing and measuring step back from the text to the prefix. The Sys functions report a
 * failed allocation by null or 0, AllocBstr by std::bad_alloc.
 */
#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/com/task_memory.h"
#include "platform/os/text.h"

namespace {

// Byte length prefix, text, two-byte NUL.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// The length must fit the 32-bit prefix, less the room for prefix and NUL: 4294967295 - 4 - 2 =
// 4294967289.
constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max() - kPrefix - sizeof(OLECHAR);

BSTR AllocateBytes(const void* bytes, std::size_t byte_length) {
  if (byte_length > kMaxBytes) return nullptr;
  // Round the block to whole characters so that the NUL is aligned and a byte-length BSTR of
  // odd length still ends with a full NUL character.
  const std::size_t block = kPrefix + (byte_length + 1) / 2 * 2 + sizeof(OLECHAR);
  auto* raw = static_cast<unsigned char*>(CoTaskMemAlloc(block));
  if (!raw) return nullptr;
  const std::uint32_t prefix = static_cast<std::uint32_t>(byte_length);
  std::memcpy(raw, &prefix, kPrefix);
  // Without source bytes the text is zeroed, so a caller can reserve a length and fill it in
  // later.
  if (bytes) {
    std::memcpy(raw + kPrefix, bytes, byte_length);
  } else {
    std::memset(raw + kPrefix, 0, byte_length);
  }
  // Clears the pad byte, if any, and the NUL. For 3 bytes the block is 4 + 4 + 2 = 10, so 10 - 4 -
  // 3 = 3 bytes are cleared.
  std::memset(raw + kPrefix + byte_length, 0, block - kPrefix - byte_length);
  return reinterpret_cast<BSTR>(raw + kPrefix);
}

std::size_t Length(const OLECHAR* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return AllocateBytes(text, Length(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return AllocateBytes(text, static_cast<std::size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return AllocateBytes(bytes, length); }

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  return SysReAllocStringLen(target, text, text ? static_cast<UINT>(Length(text)) : 0);
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
  if (!target) return 0;
  // Copied before the old string is freed, so `text` may point into it, and a failed allocation
  // leaves the target as it was.
  BSTR copy = SysAllocStringLen(text, length);
  if (!copy) return 0;
  SysFreeString(*target);
  *target = copy;
  return 1;
}

void SysFreeString(BSTR text) {
  if (text) CoTaskMemFree(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return prefix;
}

// Counts whole characters only: 3 bytes give 3 / 2 = 1.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

namespace com {

BSTR AllocBstr(std::u16string_view text) {
  // Checked before the cast to UINT, which would cut a larger size down and give too short a
  // string.
  if (text.size() > kMaxBytes / sizeof(OLECHAR)) throw std::bad_alloc();
  BSTR result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!result) throw std::bad_alloc();
  return result;
}

BSTR AllocBstr(std::string_view utf8) {
  return AllocBstr(*os::Utf8ToUtf16(utf8, os::InvalidText::kReplace));
}

std::string ToUtf8(std::u16string_view text) {
  return *os::Utf16ToUtf8(text, os::InvalidText::kReplace);
}

std::string ToUtf8(BSTR text) { return ToUtf8(View(text)); }

}  // namespace com
