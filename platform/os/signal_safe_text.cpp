/*
 * Builds text in a fixed buffer and writes it out without allocating or using stdio. The number
 * methods collect digits in a local array and pass them to Append, the one place that checks the
 * capacity.
 */
#include "platform/os/signal_safe_text.h"

#include <unistd.h>

#include <cerrno>

namespace os {

SignalSafeText& SignalSafeText::Append(const char* text, std::size_t length) {
  // One byte stays free for the NUL, so at most 4095 characters fit and the rest is dropped.
  for (std::size_t i = 0; i < length && size_ + 1 < kCapacity; ++i) buffer_[size_++] = text[i];
  buffer_[size_] = '\0';
  return *this;
}

SignalSafeText& SignalSafeText::Append(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return Append(text, length);
}

SignalSafeText& SignalSafeText::AppendDecimal(std::uint64_t value, int width) {
  char digits[24];
  int count = 0;
  // Digits come out lowest first and are appended backwards; the do loop gives 0 its one digit. 42
  // with width 5 adds three zeros, then "42": 00042.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < static_cast<int>(sizeof(digits)));
  for (int pad = count; pad < width; ++pad) Append("0", 1);
  while (count > 0) Append(&digits[--count], 1);
  return *this;
}

SignalSafeText& SignalSafeText::AppendSigned(std::int64_t value) {
  if (value < 0) {
    Append("-", 1);
    // Negating the smallest value directly would overflow. For -5 this computes 4 + 1.
    return AppendDecimal(static_cast<std::uint64_t>(-(value + 1)) + 1);
  }
  return AppendDecimal(static_cast<std::uint64_t>(value));
}

SignalSafeText& SignalSafeText::AppendHex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char digits[16];
  int count = 0;
  do {
    digits[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 && count < 16);
  Append("0x", 2);
  while (count > 0) Append(&digits[--count], 1);
  return *this;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, or the loop might never end.
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace os
