#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// A text built in a fixed buffer without allocating, for code that runs in a signal handler.
// What does not fit is cut off; the text stays NUL-terminated. A local object of one thread.
class SignalSafeText {
 public:
  SignalSafeText() { buffer_[0] = '\0'; }
  SignalSafeText(const SignalSafeText&) = delete;
  SignalSafeText& operator=(const SignalSafeText&) = delete;

  SignalSafeText& Append(const char* text);
  SignalSafeText& Append(const char* text, std::size_t length);
  // `value` in decimal, at least `width` digits (padded with zeros).
  SignalSafeText& AppendDecimal(std::uint64_t value, int width = 1);
  SignalSafeText& AppendSigned(std::int64_t value);
  // "0x" and `value` in lower-case hexadecimal.
  SignalSafeText& AppendHex(std::uint64_t value);

  const char* c_str() const { return buffer_; }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kCapacity = 4096;
  char buffer_[kCapacity];
  std::size_t size_ = 0;
};

// Writes all of `size` bytes to `fd`, retrying short and interrupted writes; false on failure.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace os
