#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/com/types.h"

// BSTR: a length-prefixed UTF-16 string. The pointer addresses the first character; the 32-bit
// byte length sits just before it and a NUL character just after the last one. Embedded NULs
// are kept (the length, not the NUL, ends the text). A null BSTR is the empty text everywhere.
// The functions are safe from any thread; a BSTR itself belongs to whoever holds it.
using BSTR = OLECHAR*;

// A new BSTR holding the NUL-terminated `text`; null for a null `text` or when memory is short.
BSTR SysAllocString(const OLECHAR* text);
// A new BSTR of `length` characters copied from `text`, or zero-filled when `text` is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A new BSTR of `length` bytes copied from `bytes` (zero-filled when null).
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Replaces `*target` with a copy of `text`; FALSE (target unchanged) when memory is short.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
// The length in characters / bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace com {

// The text of a BSTR as a view (empty for null), embedded NULs included.
inline std::u16string_view View(BSTR text) { return {text ? text : u"", SysStringLen(text)}; }

// A new BSTR from UTF-16 or UTF-8 text; ill-formed UTF-8 becomes U+FFFD. Throws std::bad_alloc
// when memory is short.
BSTR AllocBstr(std::u16string_view text);
BSTR AllocBstr(std::string_view utf8);
// The UTF-8 text of a BSTR (empty for null); unpaired surrogates become U+FFFD.
std::string ToUtf8(BSTR text);
std::string ToUtf8(std::u16string_view text);

// Owns one BSTR and frees it at the end. Moving passes it on; copying duplicates the text.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text) : s_(AllocBstr(text)) {}
  explicit Bstr(std::string_view utf8) : s_(AllocBstr(utf8)) {}
  explicit Bstr(const char* utf8) : Bstr(std::string_view(utf8)) {}
  Bstr(const Bstr& other) : s_(other.s_ ? AllocBstr(View(other.s_)) : nullptr) {}
  Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
  Bstr& operator=(Bstr other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  ~Bstr() { SysFreeString(s_); }

  // Takes ownership of a BSTR that the caller allocated.
  static Bstr Adopt(BSTR text) {
    Bstr result;
    result.s_ = text;
    return result;
  }

  BSTR get() const { return s_; }
  BSTR Detach() { return std::exchange(s_, nullptr); }
  // A new copy for an [out] parameter; the caller owns it.
  BSTR Copy() const { return s_ ? AllocBstr(View(s_)) : nullptr; }
  // Frees what is held and gives the address for an out-parameter.
  BSTR* Out() {
    SysFreeString(std::exchange(s_, nullptr));
    return &s_;
  }
  UINT Length() const { return SysStringLen(s_); }
  std::u16string_view view() const { return View(s_); }
  std::string Utf8() const { return ToUtf8(s_); }

 private:
  BSTR s_ = nullptr;
};

}  // namespace com
