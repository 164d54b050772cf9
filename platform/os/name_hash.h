#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/hex_digits.h"

// A short, fixed-length stand-in for a name that may be long or hold any byte, for file names
// made from it (a window class's socket, a desktop session's folder). The 64-bit FNV-1a hash:
// good for names a user or a program chooses, not against names picked to collide. Any thread.
namespace os {

constexpr uint64_t NameHash(std::string_view name) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ULL;
  return hash;
}

// NameHash as 16 lower-case hexadecimal digits, the most significant first.
inline std::string NameHashText(std::string_view name) {
  const uint64_t hash = NameHash(name);
  uint8_t bytes[sizeof hash];
  for (std::size_t i = 0; i < sizeof hash; ++i) bytes[i] = static_cast<uint8_t>(hash >> (8 * (sizeof hash - 1 - i)));
  return LowerHexText(bytes, sizeof hash);
}

}  // namespace os
