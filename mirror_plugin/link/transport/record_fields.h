// The text fields of the connection and CHAP records: NUL-terminated within their width, but a
// field that fills its width without a terminator must never be read past.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace duplane {

// A record's text field up to its terminator or its width.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Copies a text field into another (perhaps smaller) one, always terminated.
template <size_t N>
void CopyField(char (&to)[N], const char* from, size_t from_size) {
  const size_t length = strnlen(from, from_size);
  const size_t kept = length < N - 1 ? length : N - 1;
  std::memcpy(to, from, kept);
  to[kept] = '\0';
}

}  // namespace duplane
